// The private dirty memory of one process (/proc/PID/smaps) by the kind of
// mapping that holds it, told apart by the shapes the allocators leave in
// the address space (glibc, V8, Blink's garbage-collected heap and
// PartitionAlloc as Qt WebEngine 6.4 lays them out; a diagnosis, not a
// measure of its own: the sums are exactly the process's private dirty
// memory, the kinds a best guess):
// - the C heap: glibc's main arena ([heap]) and the arenas it gives other
//   threads (anonymous, 64 MB aligned);
// - thread stacks: anonymous read-write mappings of 1 MB or more right
//   above a guard page;
// - V8's heap: the 4 GB cage of compressed pointers, below the mmap area,
//   whose first page is read-only; its code (executable anonymous pages);
// - Blink's garbage-collected heap: pages of 120 kB between guard pages;
// - PartitionAlloc and other pools reserved below the mmap area;
// - shared memory (memfd, /dev/shm), mapped files, other anonymous
//   mappings (large malloc blocks, Qt's and Skia's buffers).
import { readFileSync } from 'node:fs';

const MB = 1024 * 1024;
const GB = 1024 * MB;
// Below this the kernel's mmap area does not reach; Chromium reserves its
// pools (V8's cage, PartitionAlloc's) at random addresses lower down.
const MMAP_AREA = 0x7e0000000000;

export function parseSmaps(text) {
  const maps = [];
  let current = null;
  for (const line of text.split('\n')) {
    const header = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (header) {
      current = { start: parseInt(header[1], 16), end: parseInt(header[2], 16), perms: header[3], name: header[4], dirty: 0 };
      maps.push(current);
      continue;
    }
    const dirty = /^Private_Dirty:\s+(\d+) kB/.exec(line);
    if (dirty && current) current.dirty = Number(dirty[1]);
  }
  return maps;
}

export function kindsOf(maps) {
  // V8's cages: 4 GB aligned, starting with a read-only anonymous page run.
  const cages = maps
    .filter((m) => m.name === '' && m.start < MMAP_AREA && m.start % (4 * GB) === 0 && m.perms === 'r--p')
    .map((m) => m.start);
  const inCage = (m) => cages.some((base) => m.start >= base && m.start < base + 4 * GB);
  const kinds = new Map();
  maps.forEach((m, i) => {
    if (m.dirty === 0) return;
    const previous = maps[i - 1];
    const next = maps[i + 1];
    const guardBelow = previous && previous.end === m.start && previous.perms === '---p';
    const guardAbove = next && next.start === m.end && next.perms === '---p';
    const size = m.end - m.start;
    let kind;
    if (m.name === '[heap]') kind = 'C heap, main arena';
    else if (m.name === '[stack]') kind = 'main thread stack';
    else if (m.name.startsWith('/memfd:') || m.name.startsWith('/dev/shm/')) kind = 'shared memory';
    else if (m.name.startsWith('/')) kind = 'files (libraries, data)';
    else if (m.name !== '') kind = m.name;
    else if (m.perms.includes('x')) kind = 'generated code';
    else if (inCage(m)) kind = "V8's heap";
    else if (size === 120 * 1024 && guardBelow && guardAbove) kind = "Blink's GC heap";
    else if (m.start < MMAP_AREA) kind = 'PartitionAlloc and other pools';
    else if (m.start % (64 * MB) === 0) kind = 'C heap, thread arenas';
    else if (guardBelow && size >= MB) kind = 'thread stacks';
    else kind = 'other anonymous';
    kinds.set(kind, (kinds.get(kind) ?? 0) + m.dirty);
  });
  return kinds;
}

export const kindsOfProcess = (pid) => kindsOf(parseSmaps(readFileSync(`/proc/${pid}/smaps`, 'utf8')));
