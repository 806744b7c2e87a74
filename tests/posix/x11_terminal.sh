# Sourced by the tests in real X terminals: an X server of its own (Xvfb, on a display number
# it picks free itself, so that tests run side by side), kitty or xterm in it, and keys as real
# X key events (xdotool). The caller sets `work` (a directory of its own) and calls
# x11_cleanup on exit.

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
x11_pids=()

x11_cleanup() {
  local pid
  for pid in "${x11_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${x11_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}

# Starts the X server and exports DISPLAY.
start_x() {
  local fifo="$work/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
  x11_pids+=($!)
  local display
  read -r -t 20 display <"$fifo" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$display"
  # The display is announced once the server listens; it is used once it answers.
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "FAIL: Xvfb on $DISPLAY does not answer"; cat "$work/xvfb.log"; exit 1
}

# Runs COMMAND... with the signal dispositions of a desktop session: a background job of a
# script starts with SIGINT and SIGQUIT ignored, and the terminals hand that on to their shells.
with_default_signals() {
  perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; exec @ARGV or die "$ARGV[0]: $!"' "$@"
}

# Runs COMMAND... in kitty, which listens for remote control on $work/kitty.sock.
start_kitty() {
  command -v kitty >/dev/null || { echo "FAIL: kitty is not installed"; exit 1; }
  LIBGL_ALWAYS_SOFTWARE=1 with_default_signals kitty --config NONE -o allow_remote_control=yes \
    -o initial_window_width=80c -o initial_window_height=25c \
    --listen-on "unix:$work/kitty.sock" "$@" >"$work/kitty.log" 2>&1 &
  x11_pids+=($!)
  wait_for_window kitty
}

# Runs COMMAND... in xterm, in UTF-8. On a loaded machine xterm now and then ends at once,
# failing to open the display it was given; it is started again then.
start_xterm() {
  command -v xterm >/dev/null || { echo "FAIL: xterm is not installed"; exit 1; }
  local attempt
  for attempt in 1 2 3; do
    LC_ALL=C.UTF-8 with_default_signals xterm -u8 -geometry 80x25 -e "$@" >"$work/xterm.log" 2>&1 &
    x11_pids+=($!)
    wait_for_window xterm $! && return 0
  done
  echo "FAIL: xterm ended without a window"
  cat "$work/xterm.log"
  exit 1
}

# Waits up to 20 s for a window of CLASS, then gives it the keyboard. Given the PID of the
# terminal, returns 1 as soon as that process has ended without a window.
wait_for_window() {
  local class=$1 pid=${2:-} window
  for _ in $(seq 200); do
    for window in $(xdotool search --onlyvisible --class "$class" 2>/dev/null); do
      xdotool windowfocus "$window" 2>/dev/null && return 0
    done
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then return 1; fi
    sleep 0.1
  done
  echo "FAIL: no $class window"
  cat "$work/$class.log" 2>/dev/null
  exit 1
}

# The text on kitty's screen.
kitty_screen() { kitty @ --to "unix:$work/kitty.sock" get-text --extent screen; }
