# The delete confirmations: No changes nothing; Yes deletes and updates the column. A world that
# still holds objects and an object that still has sons are refused with their messages.
@tavi (odb init:)
@tavi (zoo mkw:)
@tavi (Empty mkw:)
@tavi (TAVI/TAVI new: `(Animal/zoo notes.txt/zoo))
@tavi (Animal/zoo new: cat/zoo)
@tavi (Animal/zoo am: steps: `?n => `(?n *: 2))
@tavi (Animal/zoo am: run: => `(TRUE))
@tavi (notes.txt/zoo mktextfile:)
@file card.txt A card
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui right-click 9002 row Empty
@ui answer no
@ui pick "&delete World"
@ui right-click 9002 row Empty
@ui answer yes
@ui pick "&delete World"
@ui show
@ui right-click 9002 row zoo
@ui answer yes
@ui pick "&delete World"
@ui answer ok
@ui click 9002 row zoo
@ui right-click 9003 row Animal
@ui answer yes
@ui pick &del &object
@ui answer ok
@ui show
@ui click 9003 row Animal
@ui right-click 9005 row steps:
@ui answer no
@ui pick "&del met"
@ui right-click 9005 row steps:
@ui answer yes
@ui pick "&del met"
@ui show
@ui eval "(Animal/zoo obidx: met)"
@ui eval "(notes.txt/zoo mkcard: intro.crd/zoo \"../card.txt\")"
@ui click 9002 row zoo
@ui double-click 9003 row notes.txt
@ui right-click 9003 row "   intro.crd"
@ui answer yes
@ui pick c&ard &del
@ui show
@ui eval "(notes.txt/zoo obidx: son)"
=> box "Delete World" "Do you really want to delete World Empty?" [Yes No] error -> No
=> box "Delete World" "Do you really want to delete World Empty?" [Yes No] error -> Yes
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "WORLD"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 0 rows
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> box "Delete World" "Do you really want to delete World zoo?" [Yes No] error -> Yes
=> Cannot delete world zoo: it is not empty
=> box "QUARN Error" "The world may still contain objects" [OK] error -> OK
=> box "Delete Object" "Really delete the object Animal?" [Yes No] question -> Yes
=> Cannot delete Animal/zoo: it still has sons
=> box "QUARN Error" "QUARN returned NIL on DeleteObject" [OK] warning -> OK
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 2 rows, row 1 selected focused
=>     0 TAVI
=>   > 1 zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 2 rows, row 0 selected
=>   > 0 Animal
=>     1 notes.txt
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 2 rows
=>     0 run:
=>     1 steps:
=> box "Delete Method" "Really delete the method steps:?" [Yes No] question -> No
=> box "Delete Method" "Really delete the method steps:?" [Yes No] question -> Yes
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 2 rows, row 0 selected focused
=>   > 0 Animal
=>     1 notes.txt
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 1 row
=>     0 run:
=> (run:)
=> intro.crd/zoo
=> box "Delete Card" "Really delete the card intro.crd?" [Yes No] question -> Yes
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 2 rows focused
=>     0 Animal
=>     1 notes.txt
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> NIL
