# The query dialogs: in a world (the receiver -/world with the option word !W, so only that
# world's objects answer), among the ancestors and among the descendants of the current object.
# The object list shows the answer; a query without an answer empties it.
@tavi (odb init:)
@tavi (zoo mkw:)
@tavi (Farm mkw:)
@tavi (TAVI/TAVI new: `(Animal/zoo cow/Farm))
@tavi (Animal/zoo new: `(cat/zoo parrot/zoo))
@tavi (cat/zoo new: kitten/zoo)
@tavi (Animal/zoo as: color : brown)
@tavi (kitten/zoo as: color : grey)
@tavi (cow/Farm as: color : black)
@tavi (cat/zoo am: purr: => `(TRUE))
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui click 9002 row zoo
@ui right-click 9002 row zoo
@ui pick "-- FIND --" slt-all
@ui window "zoo Find all objects in this world with slot"
@ui show
@ui type 8000 color
@ui click 1
@ui window TaviWClass
@ui show
@ui right-click 9002 row zoo
@ui pick "-- FIND --" met-one
@ui window "zoo Find one object in this world with method"
@ui type 8000 purr:
@ui click 1
@ui window TaviWClass
@ui show
@ui right-click 9002 row zoo
@ui pick "-- FIND --" slt-one
@ui window "zoo Find one object in this world with slot"
@ui type 8000 wings
@ui click 1
@ui window TaviWClass
@ui show
@ui click 9002 row zoo
@ui double-click 9003 row Animal
@ui double-click 9003 row "   cat"
@ui right-click 9003 row "      kitten"
@ui pick s&ups "-- FIND --" slt-all
@ui window "kitten/zoo Find all ancestors with slot"
@ui type 8000 color
@ui click 1
@ui window TaviWClass
@ui show
@ui click 9003 row Animal
@ui right-click 9003 row Animal
@ui pick s&ons "-- FIND --" "one met"
@ui window "Find one descendant with method"
@ui show
@ui type 8000 purr:
@ui click 1
@ui window TaviWClass
@ui show
=> window InputBoxWClass "zoo Find all objects in this world with slot"
=>   static 9000 "Enter &a slot name: "
=>   rich 8000 "" focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 3 rows
=>     0 Farm
=>     1 TAVI
=>     2 zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 2 rows
=>     0 Animal
=>     1 kitten
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 3 rows, row 2 selected
=>     0 Farm
=>     1 TAVI
=>   > 2 zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 1 row
=>     0 cat
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 3 rows, row 2 selected
=>     0 Farm
=>     1 TAVI
=>   > 2 zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 0 rows
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 3 rows
=>     0 Farm
=>     1 TAVI
=>     2 zoo
=>   edit 10203 "kitten -rwx"
=>   list 9003: 2 rows
=>     0 Animal
=>     1 kitten
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window InputBoxWClass "Find one descendant with method"
=>   static 9000 "Enter &a method name: "
=>   rich 8000 "" focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 3 rows
=>     0 Farm
=>     1 TAVI
=>     2 zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 1 row
=>     0 cat
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
