/**
 * A count as the page writes it everywhere: decimal digits grouped in threes
 * with commas, such as "150,008".
 */
export function formatCount(count: number): string {
  return count.toLocaleString('en-US', { maximumFractionDigits: 0 });
}
