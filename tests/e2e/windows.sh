# shellcheck shell=bash
# Shared by the end-to-end scripts that drive pelko on an X server: its windows, message
# boxes and tray icon, the X clipboard, clicks and screenshots. Source it from bash after
# processes.sh, with $work set to the script's work folder.

# Functions here are called indirectly (wait_for), sh -c scripts take "$1" literally, and
# $work and $started are the script's and processes.sh's.
# shellcheck disable=SC2317,SC2016,SC2154

# The visible windows of pelko's, one id a line, sorted.
visible_pelko_windows() {
    xdotool search --onlyvisible --class pelko 2>/dev/null | sort
}

is_gone() {
    ! visible_pelko_windows | grep -qx "$1"
}

# Whether a window is a message box.
is_dialog() {
    xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG
}

# The message boxes that are open, one id a line.
dialogs() {
    local id
    for id in $(visible_pelko_windows); do
        is_dialog "$id" && printf '%s\n' "$id"
    done
}
dialog_count() { dialogs | grep -c .; }
no_dialog() { (($(dialog_count) == 0)); }
one_dialog() { (($(dialog_count) == 1)); }

# The first message box that is open; fails when there is none.
visible_dialog() {
    local id
    id=$(dialogs | head -1)
    [[ -n $id ]] && printf '%s\n' "$id"
}
has_dialog() { visible_dialog >/dev/null; }

# The main window, when it is shown: the boxes are titled "Pelko" as well, the main window is
# the visible one so titled that is no box.
main_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Pelko$' 2>/dev/null); do
        is_dialog "$id" || {
            printf '%s\n' "$id"
            return 0
        }
    done
    return 1
}
main_shown() { main_window >/dev/null; }
main_hidden() { ! main_window >/dev/null; }

# Whether a window is a message box ("dialog") or a pop-up menu ("menu"). Tooltips are
# neither: they are small, and a tooltip of the tray icon must not pass for a menu.
is_kind() {
    # shellcheck disable=SC2034 # set by getwindowgeometry --shell
    local id=$1 kind=$2 X Y WIDTH HEIGHT SCREEN WINDOW
    if is_dialog "$id"; then
        [[ $kind == dialog ]]
        return
    fi
    [[ $kind == menu ]] || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    ((HEIGHT >= 50))
}

# Waits for a visible pelko window of a kind ($2) that is not in the list $1; prints its id.
#   new_window BEFORE KIND SECONDS
new_window() {
    local before=$1 kind=$2 seconds=$3 id
    local tries=$((seconds * 10))
    while ((tries-- > 0)); do
        for id in $(visible_pelko_windows); do
            if ! grep -qx "$id" <<<"$before" && is_kind "$id" "$kind"; then
                printf '%s\n' "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# The windows of pelko's that trayer embeds (its tray icons), one id a line; none when no
# trayer panel shows.
tray_icons() {
    local panel id
    panel=$(xdotool search --onlyvisible --class trayer 2>/dev/null | head -1)
    [[ -n $panel ]] || return 0
    for id in $(visible_pelko_windows); do
        if xwininfo -tree -id "$panel" 2>/dev/null | grep -qi "$(printf '0x%x ' "$id")"; then
            printf '%s\n' "$id"
        fi
    done
}

# The window that trayer embeds for pelko's icon; fails when there is none.
tray_icon() {
    local id
    id=$(tray_icons | head -1)
    [[ -n $id ]] && printf '%s\n' "$id"
}

# Whether the X clipboard gives the bytes of FILE.
clipboard_holds() {
    sh -c 'xclip -selection clipboard -o 2>/dev/null | cmp -s - "$1"' sh "$1"
}

# Has xclip serve FILE as the clipboard until another program takes it over, ending the xclip
# this started before, and waits up to SECONDS (default 5) until the clipboard gives FILE.
#   serve_clipboard FILE [SECONDS]
clipboard_in=
serve_clipboard() {
    local file=$1 seconds=${2:-5}
    if [[ -n $clipboard_in ]]; then
        stop "$clipboard_in"
    fi
    start xclip -quiet -selection clipboard -i "$file" 2>>"$work/xclip.log"
    clipboard_in=$started
    wait_for "$seconds" clipboard_holds "$file" || die "xclip did not take the clipboard"
}

# Puts text on the clipboard (from the file $work/clipboard-in).
set_clipboard() {
    printf '%s' "$1" >"$work/clipboard-in"
    serve_clipboard "$work/clipboard-in"
}

# Clicks at a point of the screen: click_at X Y BUTTON [xdotool click options].
click_at() {
    # shellcheck disable=SC2034 # set by getmouselocation --shell
    local x=$1 y=$2 button=$3 X Y SCREEN WINDOW
    shift 3
    # mousemove --sync waits for a motion, which never comes when the pointer is already there.
    eval "$(xdotool getmouselocation --shell)"
    if ((X != x || Y != y)); then
        xdotool mousemove --sync "$x" "$y"
    fi
    xdotool click "$@" "$button"
}

# Clicks with the left button at a point given in twips of the main window's client area.
#   click_twips WINDOW X Y
click_twips() {
    # shellcheck disable=SC2034 # set by getwindowgeometry --shell
    local window=$1 x=$2 y=$3 X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The window is 2760 twips wide: that gives the twips per pixel whatever the DPI.
    local px=$((X + (x * WIDTH + 1380) / 2760)) py=$((Y + (y * WIDTH + 1380) / 2760))
    click_at "$px" "$py" 1
}

# Leaves a picture of the whole screen in the work folder, numbered in the order taken.
step=0
shot() {
    step=$((step + 1))
    local file
    file=$(printf '%s/%02d-%s.png' "$work" "$step" "$1")
    import -window root "$file" 2>/dev/null && say "screenshot: $file"
}
