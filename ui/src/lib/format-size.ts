const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

/**
 * A byte count as a number with at most two decimals and a binary unit. The
 * unit is chosen before rounding, so 1048575 bytes read "1024 KB"; the unit
 * list ends at TB, larger counts are written in TB.
 */
export function formatSize(bytes: number): string {
  if (bytes === 0) return '0 B';
  const index = Math.min(Math.floor(Math.log(bytes) / Math.log(1024)), UNITS.length - 1);
  // toFixed rounds to two decimals; parseFloat drops trailing zeros and point.
  const value = parseFloat((bytes / 1024 ** index).toFixed(2));
  return `${String(value)} ${UNITS[index]}`;
}
