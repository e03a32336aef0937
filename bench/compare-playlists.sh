#!/usr/bin/env bash
# Compares `strevio m3u-list --json` with a widely used JavaScript IPTV parser (iptv-playlist-parser from
# npm, run by Node) on the generated 100,000-channel extended M3U of PlaylistBench (about 17 MB): wall
# time with hyperfine. Both print the same rows as one JSON line (title, absolute URL, group); the npm
# package is installed into a temporary folder for the run and removed afterwards.
#
#   bench/compare-playlists.sh [path/to/strevio] [path/to/PlaylistBench]
#   (defaults: build/strevio and build/bench/PlaylistBench; RUNS=10 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
strevio=${1:-$root/build/strevio}
bench=${2:-$root/build/bench/PlaylistBench}
runs=${RUNS:-10}

for tool in node npm hyperfine; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
[ -x "$strevio" ] || { echo "no strevio binary at $strevio: build it first" >&2; exit 1; }
[ -x "$bench" ] || { echo "no PlaylistBench binary at $bench: build it first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-playlists-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== generating the list"
"$bench" --write-sample "$work/large.m3u"

echo "== installing iptv-playlist-parser into $work/node"
mkdir -p "$work/node"
(cd "$work/node" && npm install --no-save --no-audit --no-fund --loglevel=error iptv-playlist-parser >/dev/null)
version=$(node -p "require('$work/node/node_modules/iptv-playlist-parser/package.json').version")

# The same rows as strevio's payload: the channel name (else tvg-name), the address resolved against the
# list's own file URL, and the group when there is one.
cat >"$work/node/list.js" <<'EOF'
const fs = require('fs')
const { pathToFileURL } = require('url')
const parser = require('iptv-playlist-parser')
const file = process.argv[2]
const base = pathToFileURL(file).href
const playlist = parser.parse(fs.readFileSync(file, 'utf8'))
const channels = playlist.items.map(item => {
  const row = { title: item.name || item.tvg.name, url: new URL(item.url, base).href }
  if (item.group.title) row.group = item.group.title
  return row
})
const name = file.split('/').pop()
process.stdout.write(JSON.stringify({ channels, count: channels.length, ok: true,
  summary: `Parsed ${channels.length} IPTV/M3U channel(s) from ${name}.` }) + '\n')
EOF

echo "== checking that both print the same channels"
"$strevio" m3u-list "$work/large.m3u" --json >"$work/strevio.json"
node "$work/node/list.js" "$work/large.m3u" >"$work/node.json"
node -e '
  const fs = require("fs")
  const key = r => [r.title, r.url, r.group || ""].join("\u001f")
  const a = JSON.parse(fs.readFileSync(process.argv[1])).channels.map(key)
  const b = JSON.parse(fs.readFileSync(process.argv[2])).channels.map(key)
  const differing = a.filter((k, i) => k !== b[i]).length + Math.abs(a.length - b.length)
  console.log(`strevio ${a.length} rows, iptv-playlist-parser ${b.length} rows, ${differing} differing`)
' "$work/strevio.json" "$work/node.json"

echo
echo "== wall time (iptv-playlist-parser $version, node $(node --version))"
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/times.json" \
  "$strevio m3u-list $work/large.m3u --json" \
  "node $work/node/list.js $work/large.m3u"
node -e '
  const r = JSON.parse(require("fs").readFileSync(process.argv[1])).results
  const size = require("fs").statSync(process.argv[2]).size / 1e6
  for (const x of r) console.log(`${(x.mean * 1000).toFixed(1).padStart(8)} ms  ${(size / x.mean).toFixed(1).padStart(7)} MB/s  ${x.command.split(" ")[0].split("/").pop()}`)
  console.log(`strevio is ${(r[1].mean / r[0].mean).toFixed(1)} times faster`)
' "$work/times.json" "$work/large.m3u"
