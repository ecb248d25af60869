# The Browser's dialogs about worlds, objects and arcs, opened from the column menus, filled,
# confirmed and cancelled as a user would. Each handler sends to the object named in its box's
# title; the boxes for a father or an ancestor take a click in the object list into their field.
@tavi (odb init:)
@tavi (zoo mkw:)
@tavi (Farm mkw:)
@tavi (TAVI/TAVI new: `(Animal/zoo Plant/zoo cat/zoo cow/Farm))
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
# Make World with an existing name: mkw: fails, the header shows the name anyway, the box stays
# until Cancel; a new name reloads the world list. Help looks up the box's topic.
@ui click 9002 row TAVI
@ui right-click 9002 row TAVI
@ui pick "&make World"
@ui window "Make World"
@ui show
@ui click Help
@ui answer ok
@ui type 8000 zoo
@ui click 1
@ui answer no
@ui show window TaviWClass
@ui click 2
@ui window TaviWClass
@ui right-click 9002 row TAVI
@ui pick "&make World"
@ui window "Make World"
@ui type 8000 Birds
@ui click 1
@ui window TaviWClass
@ui show
# New object under the current object: the box titled cat/zoo New Object makes a son of
# cat/zoo, and the object list shows cat's sons.
@ui click 9002 row zoo
@ui right-click 9003 row cat
@ui pick &new &object
@ui window "cat/zoo New Object"
@ui show
@ui type 8000 kitten
@ui click 1
@ui window TaviWClass
@ui show
@ui eval "(kitten/zoo obidx: sup)"
# Without a current object the box asks for the father too; the name gets the world.
@ui click 9002 row zoo
@ui right-click 9003
@ui pick "new &obj"
@ui window "<NewObj>/zoo New Object"
@ui show
@ui type 8000 lion
@ui type 8001 Animal
@ui click 1
@ui window TaviWClass
@ui show
# New arc: a click on Plant in the Browser fills the father's field.
@ui right-click 9003 row lion
@ui pick &new &arc
@ui window TaviWClass
@ui click 9003 row Plant
@ui window "lion/zoo New Arc"
@ui show
@ui click 1
@ui eval "(lion/zoo obidx: sup)"
# Delete arc: an object that is no father is refused and the box stays (OK has ended the pick,
# so the father is typed now); a father is removed.
@ui window TaviWClass
@ui right-click 9003 row lion
@ui pick &del &arc
@ui window "lion/zoo Delete Arc"
@ui type 8000 cow/Farm
@ui answer ok
@ui answer no
@ui click 1
@ui type 8000 Plant/zoo
@ui click 1
@ui eval "(lion/zoo obidx: sup)"
# Viewed-as: not an ancestor is refused; an ancestor goes into the slot .vas.
@ui window TaviWClass
@ui right-click 9003 row lion
@ui pick &new "&set VAS"
@ui window "lion/zoo Default ViewedAS of"
@ui type 8000 Plant
@ui answer no
@ui click 1
@ui type 8000 Animal
@ui click 1
@ui eval "(lion/zoo gv: .vas)"
# Refer: a new object refers to the current one; without one, both names are typed and the
# referring object joins the object list.
@ui window TaviWClass
@ui right-click 9003 row lion
@ui pick &new "&ref obj"
@ui window "lion/zoo obj refered to by"
@ui show
@ui type 8000 leo
@ui click 1
@ui eval "(leo/zoo obidx: sup)"
@ui window TaviWClass
@ui click 9002 row zoo
@ui right-click 9003
@ui pick "&ref obj"
@ui window "New refering object"
@ui show
@ui type 8000 simba
@ui type 8001 lion
@ui click 1
@ui window TaviWClass
@ui show
@ui eval "(simba/zoo obidx: sup)"
=> window InputBoxWClass "Make World"
=>   static 9000 "Enter &a new world name:"
=>   rich 8000 "" focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> box "QUARN Error" "Help manual mkwHelp is not found" [OK] error -> OK
=> World zoo exists already
=> box "QUARN InputBox Error" "QUARN returned NIL on your input\nDo you want to restore the initial values?" [Yes No] error -> No
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 3 rows
=>     0 Farm
=>     1 TAVI
=>     2 zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 0 rows
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "Birds -rwx"
=>   list 9002: 4 rows
=>     0 Birds
=>     1 Farm
=>     2 TAVI
=>     3 zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 0 rows
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window InputBoxWClass "cat/zoo New Object"
=>   static 9000 "Type &a new object name:"
=>   rich 8000 "" focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 4 rows
=>     0 Birds
=>     1 Farm
=>     2 TAVI
=>     3 zoo
=>   edit 10203 "sup:cat"
=>   list 9003: 1 row
=>     0 kitten
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> (cat/zoo)
=> window InputBoxWClass "<NewObj>/zoo New Object"
=>   static 9000 "Type &a new object name:"
=>   rich 8000 "" focused
=>   static 9001 "Type &a fath. object name:"
=>   rich 8001 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 4 rows
=>     0 Birds
=>     1 Farm
=>     2 TAVI
=>     3 zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 4 rows
=>     0 Animal
=>     1 Plant
=>     2 cat
=>     3 lion
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window InputBoxWClass "lion/zoo New Arc"
=>   static 9000 "To a Father (click object in Browser)"
=>   rich 8000 "Plant/zoo"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> (Animal/zoo Plant/zoo)
=> box "QUARN Error" "lion/zoo is not a descendant of cow/Farm" [OK] warning -> OK
=> box "QUARN InputBox Error" "QUARN returned NIL on your input\nDo you want to restore the initial values?" [Yes No] error -> No
=> (Animal/zoo)
=> Plant is not an ancestor
=> box "QUARN InputBox Error" "QUARN returned NIL on your input\nDo you want to restore the initial values?" [Yes No] error -> No
=> Animal
=> window InputBoxWClass "lion/zoo obj refered to by"
=>   static 9000 "Type &a new refering object name"
=>   rich 8000 "" focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> refer: object created as a son of the target
=> (lion/zoo)
=> window InputBoxWClass "New refering object"
=>   static 9000 "Type &a new refering object name"
=>   rich 8000 "" focused
=>   static 9001 "Type &a refered_to object name"
=>   rich 8001 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> refer: object created as a son of the target
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 4 rows
=>     0 Birds
=>     1 Farm
=>     2 TAVI
=>     3 zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 4 rows
=>     0 Animal
=>     1 Plant
=>     2 cat
=>     3 simba
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> (lion/zoo)
