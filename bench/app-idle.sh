#!/usr/bin/env bash
# What the application costs while it only watches: the Release Hivelo runs under an Xvfb this
# script starts, with a tray host (trayer) and a session bus of its own, in a temporary home. The
# studio window is shown on each tab in turn (the sidebar rows are clicked by their place), then
# closed to the tray; each case lasts the same time at the default sampling interval. Then the
# sampling is paused with its shortcut (Ctrl+Shift+P) and every case is measured again: the
# difference is what the ticks cost. For each case it prints the process's CPU time (utime +
# stime from /proc/<pid>/stat) as a share of one core over the wall time, and its resident size.
# Targets: the difference below 0.5 % of a core with the window shown, below 0.2 % hidden;
# resident size below 150 MiB.
#
# Where allowed (root, or unprivileged user namespaces) everything runs in a PID namespace of its
# own, so ending it ends every process the script started.
#
#   bench/app-idle.sh [path/to/Hivelo] [seconds per case]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-}"
seconds="${2:-60}"
if [[ -z "$bin" ]]; then
    bin="$(ls -t "$root"/build/*/Hivelo/Hivelo 2>/dev/null | head -n 1 || true)"
fi
if [[ -z "$bin" || ! -x "$bin" ]]; then
    echo "no Hivelo found; build it (cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release --target Hivelo) and pass its path" >&2
    exit 1
fi
for tool in Xvfb xdotool trayer dbus-daemon python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb

# Where the first sidebar row sits in the window: the window's menu bar pushes the content down
# by a height the style decides, so the selected row's highlight is looked for in a column of
# pixels left of the row icons. Prints the y of the highlight's top edge.
cat >"$home/highlight.py" <<'EOF'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
display = x11.XOpenDisplay(None)
window, x, height = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
image = x11.XGetImage(display, window, x, 0, 1, height, 0xFFFFFFFF, 2)
def luma(y):
    p = x11.XGetPixel(image, 0, y)
    return 0.3 * ((p >> 16) & 255) + 0.59 * ((p >> 8) & 255) + 0.11 * (p & 255)
column = [luma(y) for y in range(height)]
# The highlight is the first run of at least 25 rows clearly lighter than the ground just above it,
# below the header and the strip (which start the content).
for top in range(60, height - 30):
    base = column[top - 4]
    if all(column[y] > base + 12 for y in range(top, top + 25)):
        print(top)
        break
EOF

inside() {
    local bin="$1" seconds="$2" home="$3" n display pid win offset mode tab
    for ((n = 120; n < 400; n++)); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break; done
    display=":$n"
    Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$home/xvfb.log" 2>&1 &
    export DISPLAY="$display"
    for ((i = 0; i < 100; i++)); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
    eval "$(dbus-daemon --session --fork --print-address=1 | sed 's/^/export DBUS_SESSION_BUS_ADDRESS=/')"
    trayer --edge top --align right --widthtype request --height 24 >"$home/trayer.log" 2>&1 &

    "$bin" >"$home/app.log" 2>&1 &
    pid=$!
    win="$(timeout 30 xdotool search --sync --onlyvisible --name 'Hivelo.*by Nivaro' | head -n 1)"
    sleep 5
    offset="$(python3 "$home/highlight.py" "$win" 20 700)"
    [[ -n "$offset" ]] || { echo "the sidebar's selected row was not found" >&2; return 1; }
    echo "window $win, first sidebar row at y=$offset"
    echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

    clk="$(getconf CLK_TCK)"
    measure() {
        local label="$1" a b t0 t1
        # utime and stime are the 14th and 15th fields; the name in parentheses may hold spaces.
        a="$(sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }')"
        t0="$(date +%s.%N)"
        sleep "$seconds"
        b="$(sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }')"
        t1="$(date +%s.%N)"
        rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")"
        awk -v l="$label" -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" -v clk="$clk" -v rss="$rss" \
            'BEGIN { printf "%s share_of_one_core_pct=%.3f rss_mib=%.1f\n", l, (b - a) / clk / (t1 - t0) * 100, rss / 1024 }'
    }

    # The studio window as it is now, and keys typed into it through the X test extension (a
    # shortcut ignores events sent to a window).
    studio() { xdotool search --onlyvisible --name 'Hivelo.*by Nivaro' 2>/dev/null | head -n 1; }
    type_keys() {
        win="$(studio)"
        [[ -n "$win" ]] || { echo "no studio window for $1" >&2; return 0; }
        xdotool windowfocus --sync "$win" 2>/dev/null || true
        xdotool key "$1"
    }
    click_row() {
        win="$(studio)"
        [[ -n "$win" ]] || { echo "no studio window to click" >&2; return 0; }
        # Rows are 40 points apart; the click lands in the row's middle.
        xdotool mousemove --window "$win" 100 $((offset + 17 + 40 * $1)) click 1
    }

    for mode in sampling paused; do
        if [[ $mode == paused ]]; then
            type_keys ctrl+shift+p
            sleep 2
        fi
        for tab in 0 1 2 3 4; do
            click_row "$tab"
            sleep 5
            measure "mode=$mode case=tab$((tab + 1))"
        done
        # Back to the first tab, then closed to the tray.
        click_row 0
        type_keys ctrl+w
        sleep 5
        [[ -z "$(studio)" ]] || echo "the window did not close" >&2
        measure "mode=$mode case=hidden"
        # A second launch brings the window back.
        "$bin" >>"$home/app.log" 2>&1 || true
        sleep 5
        [[ -n "$(studio)" ]] || echo "the window did not come back" >&2
    done
    echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

namespace=()
if unshare --pid --fork --mount-proc true 2>/dev/null; then
    namespace=(unshare --pid --fork --mount-proc)
elif unshare --user --map-root-user --pid --fork --mount-proc true 2>/dev/null; then
    namespace=(unshare --user --map-root-user --pid --fork --mount-proc)
fi
echo "binary:     $bin"
echo "seconds:    $seconds per case"
if ((${#namespace[@]})); then echo "namespace:  ${namespace[*]}"; else echo "namespace:  none"; fi
"${namespace[@]}" bash -c "$(declare -f inside); inside '$bin' '$seconds' '$home'" | tee "$home/out"

share() { sed -n "s/.*mode=$1 case=$2 share_of_one_core_pct=\([0-9.]*\).*/\1/p" "$home/out"; }
echo
printf '%-8s %10s %10s %12s\n' case sampling paused difference
for c in tab1 tab2 tab3 tab4 tab5 hidden; do
    s="$(share sampling "$c")"
    p="$(share paused "$c")"
    [[ -n "$s" && -n "$p" ]] || continue
    awk -v c="$c" -v s="$s" -v p="$p" 'BEGIN { printf "%-8s %9.3f%% %9.3f%% %11.3f%%\n", c, s, p, s - p }'
done
echo "largest resident size: $(sed -n 's/.*rss_mib=\([0-9.]*\).*/\1/p' "$home/out" | sort -n | tail -n 1) MiB"
