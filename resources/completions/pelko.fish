# fish completion for pelko
complete -c pelko -f
complete -c pelko -l quote -d 'Quote the clipboard in the running copy'
complete -c pelko -l show -d 'Bring the window out of the tray'
complete -c pelko -l tray -d 'Start in the tray'
complete -c pelko -l quit -d 'End the running copy, saving its settings'
complete -c pelko -s h -l help -d 'Show the help and exit'
complete -c pelko -s V -s v -l version -d 'Show the version and exit'
complete -c pelko -o platform -x -a 'xcb wayland offscreen' -d 'The Qt platform'
complete -c pelko -o display -x -d 'The X display'
