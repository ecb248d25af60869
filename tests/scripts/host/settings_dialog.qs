# The Settings dialog opens with the current switches: error reporting on, the tracer off with
# its controls disabled, depth 100 and level "4" (level 0). Clicking "&Tracer" enables them at
# once. OK sends error_on:/error_off: and trace_on:/trace_off: through the bridge (quietly) and
# keeps the Browser's switches and the break state; the trace reply below is the tracer's own.
@ui open settings
@ui show
@ui click 1009
@ui show
@ui echo Cancel changes nothing:
@ui click 1003
@ui click Cancel
@ui open settings
@ui show
@ui echo OK with error reporting off, the tracer on at depth 25, level 2, Break armed:
@ui click 1009
@ui click 1000
@ui click 1003
@ui click 1002
@ui type 1008 "25"
@ui click 1005 row 1
@ui click 1001
@ui click OK
@ui eval "(TAVI gettrace:)"
@ui open settings
@ui show
@ui echo OK with the tracer off: trace_off:, the break state disarmed:
@ui click 1009
@ui show
@ui click OK
@ui open settings
@ui show
@ui close
=> window SETTINGSBOX "QUARN Settings" modal
=>   group -1 "Browser Settings"
=>   check 1003 "./&WORLD"
=>   check 1002 "Hold Pat"
=>   check 1004 "&Resize"
=>   group -1 "QUARN Settings"
=>   check 1000 "&Error" checked
=>   check 1009 "&Tracer"
=>   group 1012 "Tracer Settings" disabled
=>   static 1010 "Depth:" disabled
=>   edit 1008 "100" disabled
=>   static 1011 "Level:" disabled
=>   combo 1005 "": 4 rows, row 3 selected disabled
=>     0 1
=>     1 2
=>     2 3
=>   > 3 4
=>   check 1001 "&Break" disabled
=>   group -1 "Password Settings"
=>   static -1 "Password:"
=>   edit 1013 ""
=>   static -1 "Confirm Password:"
=>   edit 1014 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=> window SETTINGSBOX "QUARN Settings" modal
=>   group -1 "Browser Settings"
=>   check 1003 "./&WORLD"
=>   check 1002 "Hold Pat"
=>   check 1004 "&Resize"
=>   group -1 "QUARN Settings"
=>   check 1000 "&Error" checked
=>   check 1009 "&Tracer" checked focused
=>   group 1012 "Tracer Settings"
=>   static 1010 "Depth:"
=>   edit 1008 "100"
=>   static 1011 "Level:"
=>   combo 1005 "": 4 rows, row 3 selected
=>     0 1
=>     1 2
=>     2 3
=>   > 3 4
=>   check 1001 "&Break"
=>   group -1 "Password Settings"
=>   static -1 "Password:"
=>   edit 1013 ""
=>   static -1 "Confirm Password:"
=>   edit 1014 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=> Cancel changes nothing:
=> window SETTINGSBOX "QUARN Settings" modal
=>   group -1 "Browser Settings"
=>   check 1003 "./&WORLD"
=>   check 1002 "Hold Pat"
=>   check 1004 "&Resize"
=>   group -1 "QUARN Settings"
=>   check 1000 "&Error" checked
=>   check 1009 "&Tracer"
=>   group 1012 "Tracer Settings" disabled
=>   static 1010 "Depth:" disabled
=>   edit 1008 "100" disabled
=>   static 1011 "Level:" disabled
=>   combo 1005 "": 4 rows, row 3 selected disabled
=>     0 1
=>     1 2
=>     2 3
=>   > 3 4
=>   check 1001 "&Break" disabled
=>   group -1 "Password Settings"
=>   static -1 "Password:"
=>   edit 1013 ""
=>   static -1 "Confirm Password:"
=>   edit 1014 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=> OK with error reporting off, the tracer on at depth 25, level 2, Break armed:
=>      1<= Reply    : T
=> T
=> window SETTINGSBOX "QUARN Settings" modal
=>   group -1 "Browser Settings"
=>   check 1003 "./&WORLD" checked
=>   check 1002 "Hold Pat" checked
=>   check 1004 "&Resize"
=>   group -1 "QUARN Settings"
=>   check 1000 "&Error"
=>   check 1009 "&Tracer" checked
=>   group 1012 "Tracer Settings"
=>   static 1010 "Depth:"
=>   edit 1008 "25"
=>   static 1011 "Level:"
=>   combo 1005 "": 4 rows, row 1 selected
=>     0 1
=>   > 1 2
=>     2 3
=>     3 4
=>   check 1001 "&Break" checked
=>   group -1 "Password Settings"
=>   static -1 "Password:"
=>   edit 1013 ""
=>   static -1 "Confirm Password:"
=>   edit 1014 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=> OK with the tracer off: trace_off:, the break state disarmed:
=> window SETTINGSBOX "QUARN Settings" modal
=>   group -1 "Browser Settings"
=>   check 1003 "./&WORLD" checked
=>   check 1002 "Hold Pat" checked
=>   check 1004 "&Resize"
=>   group -1 "QUARN Settings"
=>   check 1000 "&Error"
=>   check 1009 "&Tracer" focused
=>   group 1012 "Tracer Settings" disabled
=>   static 1010 "Depth:" disabled
=>   edit 1008 "25" disabled
=>   static 1011 "Level:" disabled
=>   combo 1005 "": 4 rows, row 1 selected disabled
=>     0 1
=>   > 1 2
=>     2 3
=>     3 4
=>   check 1001 "&Break" checked disabled
=>   group -1 "Password Settings"
=>   static -1 "Password:"
=>   edit 1013 ""
=>   static -1 "Confirm Password:"
=>   edit 1014 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=> window SETTINGSBOX "QUARN Settings" modal
=>   group -1 "Browser Settings"
=>   check 1003 "./&WORLD" checked
=>   check 1002 "Hold Pat" checked
=>   check 1004 "&Resize"
=>   group -1 "QUARN Settings"
=>   check 1000 "&Error"
=>   check 1009 "&Tracer"
=>   group 1012 "Tracer Settings" disabled
=>   static 1010 "Depth:" disabled
=>   edit 1008 "10" disabled
=>   static 1011 "Level:" disabled
=>   combo 1005 "": 4 rows, row 3 selected disabled
=>     0 1
=>     1 2
=>     2 3
=>   > 3 4
=>   check 1001 "&Break" disabled
=>   group -1 "Password Settings"
=>   static -1 "Password:"
=>   edit 1013 ""
=>   static -1 "Confirm Password:"
=>   edit 1014 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
