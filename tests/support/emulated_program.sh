# Programs of a build for another processor, run under its emulator: source it, then run
# "$(emulated_program PROGRAM FOLDER)" where PROGRAM would be run. TABULATE_EMULATOR (set by the
# build for its tests, e.g. "qemu-aarch64 -L /usr/aarch64-linux-gnu") is the emulator's command;
# without it the program itself is run. With it, the program's path is that of a script in FOLDER
# that execs the emulator on the program, so the script's process is the program's.
emulated_program() {  # program, folder for the script
  if [ -z "${TABULATE_EMULATOR-}" ]; then
    printf '%s' "$1"
    return
  fi
  local script
  script="$2/$(basename "$1")"
  printf '#!/bin/sh\nexec %s %q "$@"\n' "$TABULATE_EMULATOR" "$1" >"$script"
  chmod +x "$script"
  printf '%s' "$script"
}
