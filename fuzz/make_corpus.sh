#!/usr/bin/env bash
# Rebuilds the seed corpora fuzz/corpus/<harness>/ from the bundled server
# home (share/), the test fixtures (tests/data/), fuzz/home and a few inputs
# written here, keeping for each harness only the files that add coverage
# (libFuzzer's merge). Run it after scripts/fuzz.sh has built the harnesses:
#
#   fuzz/make_corpus.sh [BUILD_DIR]      (default: build-fuzz)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-fuzz}"
cmake --build "$build" --target seedgen >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LUMENIX_FUZZ_TMP="$work/scratch"

# Text files of the sectioned syntax, found in the home and the fixtures.
text_files() {
  find "$root/share" "$root/tests/data" "$root/fuzz/home" -type f -size -64k \
       ! -path '*/fonts/*' ! -name Xrgb ! -name '*.csv' ! -name '*.vdb' ! -name '*.md' \
       -exec grep -Il . {} + 2>/dev/null | sort
}

# Copies files into the candidate folder of a harness under readable names.
add() {
  local harness="$1"; shift
  mkdir -p "$work/in/$harness"
  local f name
  for f in "$@"; do
    case "$f" in
      "$root"/*) name="$(realpath --relative-to="$root" "$f" | tr '/' '_')" ;;
      *) name="made_$(basename "$f")" ;;
    esac
    cp "$f" "$work/in/$harness/$name"
  done
}

mapfile -t texts < <(text_files)
boards=() monitors=() configs=()
for f in "${texts[@]}"; do
  case "$f" in
    *.xqa) boards+=("$f") ;;
    *.vda|*/Xtimings) monitors+=("$f") ;;
    *.ini|*/Xsiteinfo|*/Qorvel.ini) configs+=("$f") ;;
  esac
done
add reader "${texts[@]}"
add config "${configs[@]}"
add ssave "${configs[@]}"
add xqa "${boards[@]}"
add vdif_text "${monitors[@]}"
mapfile -t binaries < <(find "$root/share" "$root/tests/data" -type f -name '*.vdb' | sort)
[ ${#binaries[@]} -gt 0 ] && add vdif_binary "${binaries[@]}"
mapfile -t edids < <(find "$root/tests/data/edid" "$root/tools/data/edid" -type f -name '*.bin' | sort)
[ ${#edids[@]} -gt 0 ] && add edid "${edids[@]}"

# Converted images and the composed timing inputs.
vdas=()
for f in "${monitors[@]}"; do case "$f" in *.vda) vdas+=("$f") ;; esac; done
"$build/seedgen" "$root/fuzz/home" "$work/made" "${boards[@]}" -- "${vdas[@]}"
for h in vdif_binary timing; do
  [ -d "$work/made/$h" ] && add "$h" "$work/made/$h"/*
done

# Clock measurements and XLull requests, written out byte by byte.
LUMENIX_ROOT="$root" python3 - "$work/in" <<'EOF'
import os, struct, sys
out = sys.argv[1]
def put(harness, name, data):
    os.makedirs(os.path.join(out, harness), exist_ok=True)
    with open(os.path.join(out, harness, name), 'wb') as f:
        f.write(data)
# clocks: count, known index, known clock, then the durations.
def clocks(name, known_index, known_clock, durations):
    put('clocks', name, bytes([len(durations), known_index]) + struct.pack('<I', known_clock)
        + b''.join(struct.pack('<I', d) for d in durations))
clocks('two', 0, 25175, [1000, 889])
clocks('eight-repeating', 0, 25175, [1000, 889, 799, 699] * 2)
clocks('seven', 2, 40000, [1600, 1422, 1000, 889, 700, 600, 500])
clocks('zero-duration', 1, 28322, [1000, 1000, 0, 3000])
clocks('huge', 0, 0xffffffff, [1, 0xffffffff, 2, 3, 4, 5])
# xlull: the clock, the last input event, then requests.
def req(opcode, minor, units, swapped, extra=b''):
    fmt = '>H' if swapped else '<H'
    return bytes([opcode, minor]) + struct.pack(fmt, units) + extra
base = struct.pack('<II', 5000, 1000)
put('xlull', 'one', base + req(0, 0, 1, False))
put('xlull', 'both-orders', base + req(0, 7, 1, False) + req(0, 7, 1, True))
put('xlull', 'long', base + req(0, 0, 2, False, b'\0' * 4))
put('xlull', 'wrapped-clock', struct.pack('<II', 5, 0xfffffff0) + req(0, 0, 1, False))
name = b'XLull'
put('xlull', 'query', base + req(98, 0, 4, False, struct.pack('<HH', len(name), 0) + name + b'\0\0\0'))
put('xlull', 'unknown', base + req(201, 0, 1, False) + req(0, 0, 0, False))

# EDIDs as the hex text tools print: edid-decode's dump and xrandr's.
edid = open(os.path.join(os.environ['LUMENIX_ROOT'],
                         'tests/data/edid/lh_Digital__Goldstar__GSM593A__8BC3ED3FDC5F.bin'), 'rb').read()
put('edid', 'hex-edid-decode', ('edid-decode (hex):\n\n' + ''.join(
    '%02x%s' % (c, '\n' if (i + 1) % 16 == 0 else ' ') for i, c in enumerate(edid))).encode())
put('edid', 'hex-xrandr', ('\tEDID:\n' + ''.join(
    '%s%02x%s' % ('\t\t' if i % 16 == 0 else '', c, '\n' if (i + 1) % 16 == 0 else '')
    for i, c in enumerate(edid)) + '\tBroadcast RGB: Automatic\n').encode())

# Text inputs at the edges of the reader's fixed buffers and of the
# converters' room, which mutation alone reaches slowly.
def text(harness, name, s):
    put(harness, 'hand_' + name, s.encode('latin-1'))
text('reader', 'comment', '[COMMENT]\r\nfree text\r\nover lines\r\n[NEXT]\nA = 1;\n')
text('reader', 'deep', ' '.join('[S%02d] K = %d;' % (i, i) for i in range(20)) + '\n')
text('reader', 'long-tokens', 'KEY = ' + 'W' * 1500 + ';\nQ = "' + 'q' * 2000 + '";\nU = "open')
# Plain statements whose values are also keys: the second lookup of a key
# looks through what the first stepped over.
text('reader', 'values-as-keys', '[S]\n  A = B;\n  B = C;\n  C = 1;\n  D = "A";\n[T]\n  B = 2;\n')
# Quoted keys that are no word (a line end, a blank, a word and a blank)
# after plain statements whose separators hold those bytes.
text('reader', 'quoted-keys', '[S]\n  A = B;\n  C = D;\n\n  "\n" = E;\n  " " = F;\n  "A " = G;\n[T]\n  H = I;\n  J = K;\n')
text('reader', 'versions', '[VERSION] 1.010 ;\n[V2] [VERSION] 0x10.0X8;\n[V3] [VERSION] 1.0\n')
text('reader', 'illegal', 'A = 1; ! B = 2;\x01\xff C = "x\\"y"; // note\nD = yes;\x00E = -1;')
text('reader', 'lists', '[L] 1 2 3 0x10 010 25.175 1.23456789012 7 ;\n[M] ' + ' '.join(str(i) for i in range(300)) + ';\n')
text('reader', 'tag', '[T] ' + ' '.join('w%03d' % i for i in range(400)) + ' ;\n')
# The reader's limits exactly and one past: tokens and tags of 1023 and 1024
# characters, lists of 256 and 257 elements (the usual limit of 255), every
# length of a fraction. They are kept whether or not they add coverage
# (boundary_ names): what they show is in the values.
text('reader', 'boundary-quoted', 'A = "%s";\nB = "%s";\n' % ('q' * 1023, 'q' * 1024))
text('reader', 'boundary-words', 'C = %s;\nD = %s;\n' % ('W' * 1023, 'w' * 1024))
text('reader', 'boundary-tags', '[T1023] %s ;\n[T1024] %s ;\n'
     % (' '.join(['x' * 31] * 33), ' '.join(['y' * 31] * 32 + ['y' * 32])))
text('reader', 'boundary-lists', '[L256] %s ;\n[L257] %s ;\n[S256] %s ;\n[F] %s ;\n%s'
     % (' '.join(str(i) for i in range(256)), ' '.join(str(i) for i in range(257)),
        ' '.join('w%d' % i for i in range(256)),
        ' '.join('%d.%s' % (n, '0' * (n - 1) + '5') for n in range(1, 12)),
        ''.join('F%d = %d.%s;\n' % (n, n, '1' * n) for n in range(1, 12))))
text('config', 'screens', ''.join('[SCREEN]\nDEPTH = 4;\n[RESOLUTIONS]\n640x480;\n' for _ in range(11)))
text('config', 'fontpath', '[FONTPATH]\n' + ' '.join('"tcp/%s:7100"' % ('h' * 140) for _ in range(250)) + ';\n[RGBPATH] "etc/Xrgb";\n')
text('config', 'fallbacks', '[SCREEN] MONITOR = "nowhere.vda"; [RESOLUTIONS] 640x480;\n'
     '[SCREEN] BOARD = "nowhere.xqa"; [RESOLUTIONS] 640x480;\n[SCREEN] DEPTH = 40;\n')
text('xqa', 'clock-lists', '[ADAPTER_INFO] [PCLK_TABLE] ;\n[VISUAL] NUMBEROFCOLORS = 256;\n[RESOLUTIONS] '
     + ' '.join('%dx%d' % (i, i) for i in range(300)) + ';\n[DESKTOPS] 1x 2X3 x4 ;\n')
text('xqa', 'many-clocks', '[ADAPTER_INFO] MAXPCLK = 0; [PCLK_TABLE] ' + ' '.join('%d.5' % i for i in range(260)) + ';\n')
text('vdif_text', 'big-gamma', '[MONITOR_DESCRIPTION] MONITORTYPE = COLOR;\n[GAMMA_TABLE_ENTRIES] 6000;\n[GAMMA_TABLE] 1 2 3;\n')
text('vdif_text', 'long-names', '[MONITOR_DESCRIPTION] MANUFACTURER = "' + 'm' * 1000 + '";\n[OPERATIONAL_LIMITS]\n'
     + ''.join('[PREADJUSTED_TIMING] PREADJUSTEDTIMINGNAME = "%s%03d";\nHORPIXEL = 640;\n' % ('n' * 990, i) for i in range(40)))
timings = open(os.path.join(os.environ['LUMENIX_ROOT'], 'fuzz/home/etc/Xtimings')).read()
text('vdif_text', 'own-timings', open(os.path.join(os.environ['LUMENIX_ROOT'], 'fuzz/home/monitors/test/multi.vda')).read()
     + '//XTIMINGS\n' + timings.replace('640x480@60', '640X480@60') + '[PREADJUSTED_TIMING] HORPIXEL = 1;\n')
text('vdif_text', 'no-timings', '[MONITOR_DESCRIPTION]\n[OPERATIONAL_LIMITS]\n[ESTABLISHED_TIMINGS] "640x480@60";\n//XTIMINGS\n// none\n')
text('vdif_text', 'mono', '[MONITOR_DESCRIPTION] MONITORTYPE = MONOCHROME; BORDER = 3; GAMMA = 2.2;\n'
     '[GAMMA_TABLE_ENTRIES] 2;\n[GAMMA_TABLE] 1 2;\n[OPERATIONAL_LIMITS]\n[ESTABLISHED_TIMINGS] "640X480@60" "nope";\n')
EOF

# Keep what adds coverage, under the readable names.
for dir in "$work/in"/*; do
  harness="$(basename "$dir")"
  [ -x "$build/fuzz_$harness" ] || { echo "make_corpus: no harness $harness, skipped" >&2; continue; }
  merged="$work/merged/$harness"
  mkdir -p "$merged"
  "$build/fuzz_$harness" -merge=1 -timeout=5 "$merged" "$dir" >"$work/merge-$harness.log" 2>&1 || {
    echo "make_corpus: merge for $harness failed, see below" >&2
    tail -n 30 "$work/merge-$harness.log" >&2
    exit 1
  }
  target="$root/fuzz/corpus/$harness"
  rm -rf "$target"
  mkdir -p "$target"
  declare -A byhash=()
  for f in "$dir"/*; do byhash[$(sha1sum "$f" | cut -c1-40)]="$(basename "$f")"; done
  for f in "$merged"/*; do
    [ -e "$f" ] || continue
    h="$(basename "$f")"
    cp "$f" "$target/${byhash[$h]:-$h}"
  done
  for f in "$dir"/*_boundary-*; do
    [ -e "$f" ] && cp "$f" "$target/"
  done
  unset byhash
  echo "make_corpus: $harness: $(ls "$target" | wc -l) of $(ls "$dir" | wc -l) candidates kept"
done
