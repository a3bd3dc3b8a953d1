#!/usr/bin/env bash
# Times `pdf-viewer --screenshot OUT.png FILE.pdf` from process start to the
# PNG written (with the first page rendered), on the corpus's 117-page book:
# the median of N runs, as one JSON line.
#   bench/ui/screenshot_time.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
runs=${2:-10}
corpus=${PV_CORPUS_DIR:-$root/../shared/corpus}
book="$corpus/pypdf__009-pdflatex-geotopo__GeoTopo-komprimiert.pdf"
if [[ ! -f $book ]]; then
  echo "{\"skipped\":\"the corpus file $book is absent; set PV_CORPUS_DIR\"}"
  exit 0
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$build/app/pdf-viewer" --screenshot "$out/page.png" "$book"
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "{\"figure\":\"screenshot of the 117-page book, process start to PNG\",\"runs\":$runs,\"median_ms\":$median}"
