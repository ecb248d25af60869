# The card and text-file dialogs and the editing through methods of the language: a text file
# under an object, cards made from typed text and from a file (a card made from a card is also
# its son), the card editor round trip through "tmpcard", and "My Edi" for a card and a method, through the methods every object inherits.
@tavi (odb init:)
@tavi (zoo mkw:)
@tavi (TAVI/TAVI new: `(Animal/zoo))
@tavi (Animal/zoo am: steps: `?n => `(?n *: 2))
@file part.txt Text of the part
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui click 9002 row zoo
@ui right-click 9003 row Animal
@ui pick &new &textfile
@ui window "Animal/zoo Make New TextFile under"
@ui show
@ui type 8000 notes.txt/zoo
@ui click 1
@ui eval "(Animal/zoo obidx: son)"
@ui window TaviWClass
@ui right-click 9003 row Animal
@ui pick &new &card
@ui answer ok
@ui double-click 9003 row Animal
@ui right-click 9003 row "   notes.txt"
@ui pick &new &card
@ui window "notes.txt/zoo Make New Card"
@ui show
@ui type 8000 intro
@ui answer ok
@ui answer no
@ui click 1
@ui type 8000 intro.crd/zoo
@ui answer ok
@ui answer no
@ui click 1
@ui type 8002 "Hello card"
@ui click 1
@ui window TaviWClass
@ui show
@ui right-click 9003 row intro.crd
@ui pick c&ard &new
@ui window "notes.txt/zoo Make New Card"
@ui type 8000 part.crd/zoo
@ui type 8001 ../part.txt
@ui click 1
@ui window TaviWClass
@ui show
@ui eval "(part.crd/zoo obidx: sup)"
@ui click 9002 row zoo
@ui double-click 9003 row Animal
@ui double-click 9003 row "   notes.txt"
@ui right-click 9003 row "      intro.crd"
@ui pick c&ard &edit "&Simpl Edi"
@ui window "intro.crd/zoo Edit Card"
@ui show
@ui type 8000 "Hello again"
@ui click 1
@ui window TaviWClass
@ui right-click 9003 row "      intro.crd"
@ui pick c&ard &edit "&Simpl Edi"
@ui window "intro.crd/zoo Edit Card"
@ui show
@ui click 2
@ui window TaviWClass
@ui right-click 9003 row "      intro.crd"
@ui answer ok
@ui pick c&ard &edit "&My Edi =>"
@ui right-click 9003 row "      intro.crd"
@ui pick c&ard &edit "&My Edi <="
@ui click 9003 row Animal
@ui right-click 9005 row steps:
@ui pick &edit "&My Edi =>"
@ui right-click 9005 row steps:
@ui pick &edit "&My Edi <="
@ui eval "(Animal/zoo steps: 4)"
=> window InputBoxWClass "Animal/zoo Make New TextFile under"
=>   static 9000 "./odb/zoo/<aTextFile>"
=>   rich 8000 ".txt/zoo" focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> (notes.txt/zoo)
=> box "QUARN Error" "Father of the new card must be a text object or card object" [OK] warning -> OK
=> window InputBoxWClass "notes.txt/zoo Make New Card"
=>   static 9000 "Type &a <cardName>.crd/<world>"
=>   rich 8000 ".crd/zoo" focused
=>   static 9001 "Either from the file:"
=>   rich 8001 ""
=>   static 9002 "Or write Card Text:"
=>   rich 8002 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> box "QUARN Error" "Card object must have extension .crd" [OK] warning -> OK
=> box "QUARN InputBox Error" "QUARN returned NIL on your input\nDo you want to restore the initial values?" [Yes No] error -> No
=> box "QUARN Error" "Card was not created" [OK] warning -> OK
=> box "QUARN InputBox Error" "QUARN returned NIL on your input\nDo you want to restore the initial values?" [Yes No] error -> No
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 zoo
=>   edit 10203 "sup:notes.txt"
=>   list 9003: 1 row
=>     0 intro.crd
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 zoo
=>   edit 10203 "sup:intro.crd"
=>   list 9003: 1 row
=>     0 part.crd
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> (intro.crd/zoo notes.txt/zoo)
=> intro.crd/zoo
=> window InputBoxWClass "intro.crd/zoo Edit Card"
=>   static 9000 "Card Text"
=>   rich 8000 "Hello card " focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> intro.crd/zoo
=> intro.crd/zoo
=> window InputBoxWClass "intro.crd/zoo Edit Card"
=>   static 9000 "Card Text"
=>   rich 8000 "Hello again " focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> intro.crd/zoo
=> box "edit tmpcard, then My Edi <=" "(intro.crd/zoo edit-card)" [OK] information -> OK
=> intro.crd/zoo
=> "edtmp"
=> steps:
=> 8
