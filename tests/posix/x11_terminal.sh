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
  x11_server=$!
  local display
  read -r -t 20 display <"$fifo" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$display"
  # The display is announced once the server listens; it is used once it answers.
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "FAIL: Xvfb on $DISPLAY does not answer"
  show_display_state
  exit 1
}

# What is known of the display when a terminal cannot use it: whether its server still runs and
# answers, its socket, the windows on it, the server's log, and how busy the machine is.
show_display_state() {
  echo "--- the display $DISPLAY:"
  if kill -0 "$x11_server" 2>/dev/null; then echo "Xvfb (pid $x11_server) runs"; else
    echo "Xvfb (pid $x11_server) has ended"
  fi
  echo "its size: $(xdotool getdisplaygeometry 2>&1)"
  ls -l "/tmp/.X11-unix/X${DISPLAY#:}" 2>&1
  echo "windows on it: $(xdotool search --name '' 2>/dev/null | wc -l)," \
    "visible: $(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)"
  echo "the machine: $(uptime)"
  echo "--- Xvfb's log:"
  cat "$work/xvfb.log"
}

# Runs COMMAND... with the signal dispositions of a desktop session: a background job of a
# script starts with SIGINT and SIGQUIT ignored, and the terminals hand that on to their shells.
with_default_signals() {
  perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; exec @ARGV or die "$ARGV[0]: $!"' "$@"
}

# Starts the terminal of window class CLASS by COMMAND..., with its output in $work/CLASS.log,
# and waits for its window. On a loaded machine a terminal now and then ends at once, failing
# to open the display it was given (kitty: "X11: Failed to open display"): it is started again
# then, at most three times in all, each time saying so with what it wrote; after the last,
# the display's state is shown.
start_terminal() {
  local class=$1 attempt
  shift
  for attempt in 1 2 3; do
    rm -f "$work/$class.sock"
    "$@" >"$work/$class.log" 2>&1 &
    x11_pids+=($!)
    wait_for_window "$class" $! && return 0
    echo "$class ended without a window (start $attempt of 3); it wrote:"
    cat "$work/$class.log"
  done
  echo "FAIL: $class ended without a window three times"
  show_display_state
  exit 1
}

# Runs COMMAND... in kitty, which listens for remote control on $work/kitty.sock.
start_kitty() {
  command -v kitty >/dev/null || { echo "FAIL: kitty is not installed"; exit 1; }
  start_terminal kitty with_default_signals env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE \
    -o allow_remote_control=yes -o initial_window_width=80c -o initial_window_height=25c \
    --listen-on "unix:$work/kitty.sock" "$@"
}

# Runs COMMAND... in xterm, in UTF-8.
start_xterm() {
  command -v xterm >/dev/null || { echo "FAIL: xterm is not installed"; exit 1; }
  start_terminal xterm with_default_signals env LC_ALL=C.UTF-8 xterm -u8 -geometry 80x25 -e "$@"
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
  show_display_state
  exit 1
}

# The text on kitty's screen.
kitty_screen() { kitty @ --to "unix:$work/kitty.sock" get-text --extent screen; }
