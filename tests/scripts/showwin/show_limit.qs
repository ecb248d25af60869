# At most 50 show windows are open: the 51st is refused with a warning and opens nothing;
# once one is closed, a new one opens again.
@ui eval "(db init:) (W mkw:) (TAVI/TAVI new: `(C/W D/W))"
@ui eval "(`(1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50) loop: `?i `(C/W show:))"
@ui answer ok
@ui eval "(D/W show:)"
@ui window C/W
@ui close
@ui eval "(D/W show:)"
@ui show window D/W
=> db W (C/W D/W)
=> C/W
=> box "Warning" "Too many show windows, delete some of them" [OK] warning -> OK
=> D/W
=> CLOSE msg.hwnd=147 logohwnd=47
=> D/W
=> window RichEdWClass "D/W"
=>   rich 1001 "SUPERC\n  [TAVI/TAVI]\nSONS\n  []\nSLOTS\nMETHODS\n"
