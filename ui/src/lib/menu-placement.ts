// Where a context menu opens: at the pointer, and inside the window whatever
// the pointer's place, as menus do. Along each axis the menu opens after the
// pointer where it fits, else before it (flipped), else against the
// window's far edge, never past its near edge.

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface MenuPlacement {
  left: number;
  top: number;
  /** The corner at the pointer, from which the menu grows as it appears. */
  origin: string;
}

/** The menu's start along one axis, and whether it lies before the pointer. */
function placeAlong(pointer: number, length: number, limit: number): { start: number; before: boolean } {
  if (pointer + length <= limit) return { start: pointer, before: false };
  if (pointer - length >= 0) return { start: pointer - length, before: true };
  return { start: Math.max(0, limit - length), before: false };
}

export function placeMenu(pointer: Point, menu: Size, window: Size): MenuPlacement {
  const x = placeAlong(pointer.x, menu.width, window.width);
  const y = placeAlong(pointer.y, menu.height, window.height);
  return {
    left: x.start,
    top: y.start,
    origin: `${y.before ? 'bottom' : 'top'} ${x.before ? 'right' : 'left'}`,
  };
}
