#pragma once

#include <functional>
#include <optional>
#include <unordered_set>

#include "platform/platform.hpp"

// Files that another program is still writing or holds open: downloads in
// progress and the lock files of open documents, and the files they stand
// beside. Organising, by hand or by itself, never moves them: a browser
// renames its download at the end and fails when it was moved away, an
// office program writes back where it opened the document.
namespace tidex_lib::commands {

using platform::NativeName;
using platform::NativeNameView;

// True for the names of downloads in progress and of lock files:
// "*.crdownload", "*.part", "*.partial", "*.download", "*.opdownload",
// "*.tmp" (their extensions in any ASCII case), "~$*" and ".~lock.*#".
bool is_in_progress_name(NativeNameView name);

// The name of the file that an in-progress `name` stands beside, where the
// name tells it: "a.pdf" for "a.pdf.part", for ".~lock.a.pdf#" and for
// Word's owner file "~$a.pdf". Nothing for other names, nor for an
// in-progress name that is only its extension (".part") or only the lock's
// marks (".~lock.#", "~$").
std::optional<NativeName> final_name_of(NativeNameView name);

// True for Word's owner files, "~$" and a name.
bool is_word_owner(NativeNameView name);

// What Word's owner file of `name` may hold after its "~$" besides the whole
// name: `name` less its first two characters, when its stem (before the
// last dot; a leading dot is no extension's) is longer than six characters
// ("cument.docx" for "document.docx"). Nothing for shorter stems.
std::optional<NativeNameView> word_owner_tail(NativeNameView name);

// Which names of one folder are in use, from the names of its listing: the
// in-progress names themselves, the final names (final_name_of) of the
// in-progress names seen, and the names that a Word owner file seen stands
// for by their tail (word_owner_tail). Keeps only those final names.
class InUseNames {
 public:
  // Takes in one name of the listing.
  void saw(NativeNameView listed);

  // True when `name` is an in-progress name, or a download or lock file of
  // it was among the names seen.
  bool contains(NativeNameView name) const;

 private:
  struct Hash : std::hash<NativeNameView> {
    using is_transparent = void;
  };
  std::unordered_set<NativeName, Hash, std::equal_to<>> beside_;
  // What the Word owner files seen hold after "~$".
  std::unordered_set<NativeName, Hash, std::equal_to<>> owner_tails_;
};

}  // namespace tidex_lib::commands
