# "m&ark T" toggles the trace of a world and of an object (T in the header); changing rights
# without the password refused by permit: shows "Set passWord in Settings" and changes nothing.
@tavi (zoo init:)
@tavi (Zoo mkw:)
@tavi (TAVI/TAVI new: `(Animal/Zoo))
@tavi (Animal/Zoo as: legs : 4)
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui right-click 9002 row Zoo
@ui pick "m&ark T"
@ui right-click 9003 row Animal
@ui pick "&mark T"
@ui show
@ui eval "(Zoo gettrace:) (Animal/Zoo gettrace:)"
@ui right-click 9002 row Zoo
@ui pick "m&ark T"
@ui right-click 9003 row Animal
@ui pick "&mark T"
@ui show
@ui right-click 9003 row Animal
@ui answer ok
@ui pick &permit &write
@ui right-click 9002 row Zoo
@ui answer ok
@ui pick &permit &read
@ui click 9003 row Animal
@ui click 9004 row legs
@ui right-click 9004 row legs
@ui answer ok
@ui pick &permit &exec
@ui show
@ui eval "(Animal/Zoo permit: sta) (Zoo permit: sta) (Animal/Zoo permit: sta slt legs)"
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo Trwx"
=>   list 9002: 2 rows, row 1 selected
=>     0 TAVI
=>   > 1 Zoo
=>   edit 10203 "Animal Trwx"
=>   list 9003: 1 row, row 0 selected
=>   > 0 Animal
=>   edit 10204 "SLOT"
=>   list 9004: 1 row
=>     0 legs
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> T T
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 2 rows, row 1 selected
=>     0 TAVI
=>   > 1 Zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 1 row, row 0 selected
=>   > 0 Animal
=>   edit 10204 "SLOT"
=>   list 9004: 1 row
=>     0 legs
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> box "Warning" "Set passWord in Settings" [OK] warning -> OK
=> box "Warning" "Set passWord in Settings" [OK] warning -> OK
=> box "Warning" "Set passWord in Settings" [OK] warning -> OK
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 2 rows, row 1 selected
=>     0 TAVI
=>   > 1 Zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 1 row
=>     0 Animal
=>   edit 10204 "legs  rwx"
=>   list 9004: 1 row focused
=>     0 legs
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> rwx rwx  rwx
