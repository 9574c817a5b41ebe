// The texts of the rules box's add row. They are page state: they start empty
// at every load and stay while the settings view is left and opened again.

import { addRule } from './rules';
import type { CategoryRule } from './settings';

export class RuleDraft {
  name = $state('');
  extensions = $state('');

  /**
   * The rule list with the drafted rule at its end, clearing both texts; null,
   * keeping both, when the name or the extensions are empty.
   */
  addTo(rules: CategoryRule[]): CategoryRule[] | null {
    const changed = addRule(rules, this.name, this.extensions);
    if (changed !== null) {
      this.name = '';
      this.extensions = '';
    }
    return changed;
  }
}
