# Making, renaming and deleting an object and a slot from the popup menus: the objMenu entry
# newSon and the SltMenu entries ask for a name in the object-input box; the del items ask for
# confirmation; the database afterwards holds what the user did.
@tavi (zoo init:)
@tavi (Zoo mkw:)
@tavi (TAVI/TAVI new: `(Animal/Zoo))
@tavi (Animal/Zoo as: legs : 4)
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui click 9002 row Zoo
@ui right-click 9003 row Animal
@ui pick &objMenu newSon
@ui window OBJINPUTBOX
@ui show
@ui type 103 Dog
@ui click 1
@ui window TaviWClass
@ui double-click 9003 row Animal
@ui show
@ui eval "(Animal/Zoo obidx: son)"
@ui right-click 9003 row Animal
@ui pick &objMenu newSlot
@ui window OBJINPUTBOX
@ui type 103 colour
@ui click 1
@ui window TaviWClass
@ui click 9003 row Animal
@ui right-click 9004 row colour
@ui pick &SltMenu rename
@ui window OBJINPUTBOX
@ui type 103 hue
@ui click 1
@ui window TaviWClass
@ui click 9003 row Animal
@ui show
@ui eval "(Animal/Zoo obidx: slt)"
@ui right-click 9004 row hue
@ui answer yes
@ui pick "&del slt"
@ui show
@ui eval "(Animal/Zoo obidx: slt)"
@ui right-click 9003 row "   Dog"
@ui answer yes
@ui pick &del &object
@ui show
@ui eval "(Zoo gow:)"
=> window OBJINPUTBOX "Object [input: NewSon/TAVI]" modal
=>   static 109 "Name of the new son:"
=>   edit 103 "" focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=> NewSon/TAVI
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 Zoo
=>   edit 10203 "sup:Animal"
=>   list 9003: 2 rows, row 0 selected focused
=>   > 0 Animal
=>     1    Dog
=>   edit 10204 "SLOT"
=>   list 9004: 1 row
=>     0 legs
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> (Dog/Zoo)
=> NewSlot/TAVI
=> RenameSlot/TAVI
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 Zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 2 rows, row 0 selected focused
=>   > 0 Animal
=>     1    Dog
=>   edit 10204 "SLOT"
=>   list 9004: 2 rows
=>     0 hue
=>     1 legs
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> (hue legs)
=> box "Delete Slot" "Really delete the slot hue?" [Yes No] question -> Yes
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 Zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 2 rows, row 0 selected focused
=>   > 0 Animal
=>     1    Dog
=>   edit 10204 "SLOT"
=>   list 9004: 1 row
=>     0 legs
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> (legs)
=> box "Delete Object" "Really delete the object Dog?" [Yes No] question -> Yes
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 Zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 1 row focused
=>     0 Animal
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> (Animal/Zoo)
