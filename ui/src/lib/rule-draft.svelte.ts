// The texts of the rules box's add row. They are page state: they start empty
// at every load and stay while the settings view is left and opened again.

import { addRule, parseExtensions } from './rules';
import type { CategoryRule } from './settings';

export const RULE_INCOMPLETE = '名前と拡張子を入力してください。';
export const RULE_NAME_TAKEN = '同じ名前のルールがあります。';
export const EXTENSION_DOT_HINT = '拡張子は「.」なしで入力します。';

export class RuleDraft {
  #name = $state('');
  #extensions = $state('');
  /** Why the last 追加 added nothing; it stands until either text changes. */
  problem = $state<string | null>(null);

  get name(): string {
    return this.#name;
  }

  set name(text: string) {
    this.#name = text;
    this.problem = null;
  }

  get extensions(): string {
    return this.#extensions;
  }

  set extensions(text: string) {
    this.#extensions = text;
    this.problem = null;
  }

  /**
   * Whether an extension typed begins with ".": extensions are compared
   * without the dot, so such a rule would never match.
   */
  get dottedExtension(): boolean {
    return parseExtensions(this.#extensions).some((extension) => extension.startsWith('.'));
  }

  /**
   * The rule list with the drafted rule at its end, clearing both texts; null,
   * keeping both and saying why in `problem`, when the name or the extensions
   * are empty or a rule of that name is in the list already.
   */
  addTo(rules: CategoryRule[]): CategoryRule[] | null {
    const changed = addRule(rules, this.#name, this.#extensions);
    if (changed === null) {
      this.problem = RULE_INCOMPLETE;
      return null;
    }
    const name = this.#name.trim();
    if (rules.some((rule) => rule.name === name)) {
      this.problem = RULE_NAME_TAKEN;
      return null;
    }
    this.#name = '';
    this.#extensions = '';
    this.problem = null;
    return changed;
  }
}
