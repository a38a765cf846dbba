'use strict';
// The built latchwork program (LATCHWORK_BINARY, set by CTest) and a scratch folder for a test's
// outputs (BROWSER_TEST_WORK, or one under the system's temporary folder).
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function binary() {
  const found = process.env.LATCHWORK_BINARY;
  if (!found) throw new Error('LATCHWORK_BINARY is not set (CTest sets it to the built program)');
  return found;
}

function workFolder(name) {
  const base = process.env.BROWSER_TEST_WORK || os.tmpdir();
  const dir = path.join(base, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// Runs latchwork headless with `args`; throws with its standard error unless it exits 0.
function run(args) {
  const result = spawnSync(binary(), ['--headless', ...args], { encoding: 'utf8' });
  if (result.status !== 0) {
    throw new Error(`latchwork ${args.join(' ')} exited ${result.status}: ${result.stderr}`);
  }
  return result;
}

// The start of the first line of `text` at or after byte `at`.
function lineStart(text, at) {
  if (at <= 0) return 0;
  const newline = text.indexOf(0x0a, at - 1);
  return newline < 0 ? text.length : newline + 1;
}

function parseLine(line) {
  const f = line.split(' ');
  if (f.length < 5) return null;
  return {
    time: Number(f[0]), dir: f[1], width: Number(f[2]), port: parseInt(f[3], 16),
    value: parseInt(f[4], 16), count: f[5] ? Number(f[5].slice(1)) : 1,
  };
}

// Calls `each` with the accesses of an --io-trace file whose time (the first read's, for a run)
// lies in [from, until): { time, dir, width, port, value, count }. The trace is in time order,
// so the first one is found by bisection rather than by reading millions of lines.
function readIoTrace(file, from, until, each) {
  const text = fs.readFileSync(file);
  const timeAt = (at) => Number(text.toString('latin1', at, text.indexOf(0x20, at)));
  let lo = 0, hi = text.length;
  while (lo < hi) {
    const mid = lineStart(text, (lo + hi) >> 1);
    if (mid >= hi) { hi = (lo + hi) >> 1; continue; }
    if (timeAt(mid) < from) lo = lineStart(text, mid + 1); else hi = mid;
  }
  for (let at = lineStart(text, lo); at < text.length;) {
    const end = text.indexOf(0x0a, at);
    const a = parseLine(text.toString('latin1', at, end < 0 ? text.length : end));
    if (!a || a.time >= until) break;
    if (a.time >= from) each(a);
    at = end < 0 ? text.length : end + 1;
  }
}

module.exports = { binary, workFolder, run, readIoTrace };
