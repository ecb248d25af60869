# A database that holds a password (as an earlier run left it) opened in a new run: a wrong
# password is refused with "Sorry, wrong passWd" and permit: stays closed; the right one
# confirms without changing the stored text and opens permit:. Without a database a password
# cannot be stored. ("abc" scrambles to "R4Q" under the default key.)
@ui open settings
@ui type 1013 "abc"
@ui type 1014 "abc"
@ui click OK
@ui answer ok
@ui eval "(db init:)"
@ui eval "(W mkw:)"
@ui eval "(TAVI/TAVI pv: passWd \"R4Q\")"
@ui eval "(x save:)"
@ui eval "(db load: W)"
@ui eval "(Integer/TAVI permit: r)"
@ui open settings
@ui type 1013 "abd"
@ui type 1014 "abd"
@ui click OK
@ui answer ok
@ui eval "(Integer/TAVI permit: r)"
@ui eval "(TAVI/TAVI gv: passWd)"
@ui open settings
@ui type 1013 "abc"
@ui type 1014 "abc"
@ui click OK
@ui eval "(Integer/TAVI permit: r)"
@ui eval "(TAVI/TAVI gv: passWd)"
=> box "Password Error" "Load ODB first" [OK] error -> OK
=> db
=> W
=> "R4Q"
=> x
=> db
=> NIL
=> box "Password Error" "Sorry, wrong passWd" [OK] error -> OK
=> NIL
=> "R4Q"
=> read permitted
=> rwx
=> "R4Q"
