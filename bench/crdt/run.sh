#!/usr/bin/env bash
# Runs our CRDT benchmark and the peers' (Yjs, Automerge) on the same
# workloads and prints the ratios (peer ms / our ms; above 1 means we are faster).
#   bench/crdt/run.sh [path/to/bench_crdt]    default: build/default/bench/crdt/bench_crdt
# Builds nothing: build the bench_crdt target first. The peers' script copies
# itself to a scratch directory and installs yjs and automerge from npm.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OURS=${1:-$ROOT/build/default/bench/crdt/bench_crdt}
PEERS=${CRDT_PEERS_DIR:-$ROOT/../shared/bench-peers/crdt}
[ -x "$OURS" ] || { echo "run.sh: no benchmark binary at $OURS (build the bench_crdt target)" >&2; exit 1; }
[ -x "$PEERS/run.sh" ] || { echo "run.sh: no peer scripts at $PEERS" >&2; exit 1; }

OUR_LINES=$(mktemp)
PEER_OUT=$(mktemp)
trap 'rm -f "$OUR_LINES" "$PEER_OUT"' EXIT
echo "running bench_crdt..." >&2
"$OURS" > "$OUR_LINES"
echo "running the peers (this takes about a minute)..." >&2
"$PEERS/run.sh" > "$PEER_OUT"

node - "$OUR_LINES" "$PEER_OUT" <<'JS'
const fs = require('fs')
const ours = {}
for (const line of fs.readFileSync(process.argv[2], 'utf8').trim().split('\n')) {
  const r = JSON.parse(line); ours[r.workload] = r
}
const peerLines = fs.readFileSync(process.argv[3], 'utf8').trim().split('\n')
const peers = JSON.parse(peerLines[peerLines.length - 1])
const rows = [
  ['W1 build', p => p.w1_build_ms, o => o.W1.ms],
  ['W2 update', p => p.w2_update_ms, o => o.W2.ms],
  ['W3 delete by id', p => p.w3_delete_ms, o => o.W3.ms],
  ['W4 read (per read, kept records)', p => p.w4_read_annotations_ms_per, o => o.W4.ms],
  ['W4 read (per read, decoding all)', p => p.w4_read_annotations_ms_per, o => o.W4.full_ms],
  ['W5 merge (A + B)', p => p.w5_merge_on_A_ms + p.w5_merge_on_B_ms, o => o.W5.ms],
  ['W6 save', p => p.w6_save_ms, o => o.W6.save_ms],
  ['W6 load', p => p.w6_load_ms, o => o.W6.load_ms],
]
const names = Object.keys(peers)
const fmt = x => (x >= 100 ? x.toFixed(0) : x >= 1 ? x.toFixed(2) : x.toFixed(4))
console.log('| workload | ours ms | ' + names.map(n => `${n} ms | ${n}/ours`).join(' | ') + ' | vs faster peer |')
console.log('| :- | -: | ' + names.map(() => '-: | -:').join(' | ') + ' | -: |')
for (const [name, peerOf, ourOf] of rows) {
  const o = ourOf(ours)
  const cells = names.map(n => { const p = peerOf(peers[n]); return `${fmt(p)} | ${(p / o).toFixed(1)}x` })
  const best = Math.min(...names.map(n => peerOf(peers[n])))
  console.log(`| ${name} | ${fmt(o)} | ${cells.join(' | ')} | ${(best / o).toFixed(1)}x |`)
}
const sizes = names.map(n => `${n} ${peers[n].w6_save_bytes}`).join(', ')
const smaller = Math.min(...names.map(n => peers[n].w6_save_bytes))
console.log(`\nsaved size (W1-W3 document): ours ${ours.W6.bytes} bytes; ${sizes}; ours / smaller peer = ${(ours.W6.bytes / smaller).toFixed(2)}`)
console.log(`per action at 10,000 items: W1 last 1k ${ours.W1.us_per_action_last_1k} us (first 1k ${ours.W1.us_per_action_first_1k} us), W2 ${ours.W2.us_per_action} us`)
console.log(`converged: W5 ${ours.W5.converged}; W6 load equal ${ours.W6.load_equal}, change log load equal ${ours.W6.changelog_load_equal}`)
JS
