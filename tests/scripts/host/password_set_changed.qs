# The first password given in Settings for a database without one is stored, scrambled, in
# passWd of TAVI/TAVI and opens permit:; a second one in the same run replaces it. A password
# whose confirmation differs is refused with "Check your password!" and changes nothing.
# ("abc" and "bcd" scramble to "R4Q" and "S5R" under the default key.)
@ui eval "(db init:)"
@ui eval "(W mkw:)"
@ui eval "(Integer/TAVI permit: r)"
@ui open settings
@ui type 1013 "abc"
@ui type 1014 "abc"
@ui click OK
@ui eval "(TAVI/TAVI gv: passWd)"
@ui eval "(Integer/TAVI permit: r)"
@ui open settings
@ui type 1013 "bcd"
@ui type 1014 "bcx"
@ui click OK
@ui answer ok
@ui eval "(TAVI/TAVI gv: passWd)"
@ui open settings
@ui type 1013 "bcd"
@ui type 1014 "bcd"
@ui click OK
@ui eval "(TAVI/TAVI gv: passWd)"
=> db
=> W
=> NIL
=> "R4Q"
=> read permitted
=> rwx
=> box "Password Error" "Check your password!" [OK] error -> OK
=> "R4Q"
=> "S5R"
