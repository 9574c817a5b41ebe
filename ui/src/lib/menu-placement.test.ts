import { describe, expect, it } from 'vitest';
import { placeMenu } from './menu-placement';

const WINDOW = { width: 1024, height: 580 };
const MENU = { width: 200, height: 260 };

describe('a context menu of 200 x 260 in a window of 1024 x 580', () => {
  it.each([
    ['in the open', { x: 300, y: 100 }, { left: 300, top: 100, origin: 'top left' }],
    ['exactly fitting at the bottom right', { x: 824, y: 320 }, { left: 824, top: 320, origin: 'top left' }],
    ['one pixel too far right', { x: 825, y: 100 }, { left: 625, top: 100, origin: 'top right' }],
    ['near the bottom', { x: 300, y: 500 }, { left: 300, top: 240, origin: 'bottom left' }],
    ['in the bottom right corner', { x: 1020, y: 575 }, { left: 820, top: 315, origin: 'bottom right' }],
    ['at the window edge itself', { x: 1024, y: 580 }, { left: 824, top: 320, origin: 'bottom right' }],
    ['at the top left corner', { x: 0, y: 0 }, { left: 0, top: 0, origin: 'top left' }],
  ])('opens %s inside the window', (_case, pointer, expected) => {
    const placed = placeMenu(pointer, MENU, WINDOW);
    expect(placed).toEqual(expected);
    expect(placed.left + MENU.width).toBeLessThanOrEqual(WINDOW.width);
    expect(placed.top + MENU.height).toBeLessThanOrEqual(WINDOW.height);
  });

  it('fits where it fits neither after nor before the pointer, against the far edge', () => {
    // 500 px high: the 180 px below the pointer and the 400 above are both too few.
    expect(placeMenu({ x: 100, y: 400 }, { width: 200, height: 500 }, WINDOW)).toEqual({
      left: 100,
      top: 80,
      origin: 'top left',
    });
  });

  it('starts at the near edge when it is larger than the window', () => {
    expect(placeMenu({ x: 100, y: 300 }, { width: 200, height: 700 }, WINDOW)).toEqual({
      left: 100,
      top: 0,
      origin: 'top left',
    });
  });
});
