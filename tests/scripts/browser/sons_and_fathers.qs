# A double click on an object inserts its sons below it, indented (a son of another world
# shows its world); a second double click collapses them. The sons menu lists the sons, the
# sups menu the fathers; choosing a father lists the fathers' trees from show_objtree.
@tavi (zoo init:)
@tavi (Zoo mkw:)
@tavi (Farm mkw:)
@tavi (Zoo chw:)
@tavi (TAVI/TAVI new: `(Animal/Zoo Pet/Zoo))
@tavi (Animal/Zoo new: `(Cat/Zoo Bird/Zoo Cow/Farm))
@tavi (Cat/Zoo narc: Pet/Zoo)
@tavi (Cat/Zoo new: `(Kitten/Zoo))
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui click 9002 row Zoo
@ui double-click 9003 row Animal
@ui show
@ui double-click 9003 row "   Cat"
@ui show
@ui double-click 9003 row Animal
@ui show
@ui click 9003 row Animal
@ui right-click 9003 row Animal
@ui show up
@ui pick s&ons Bird
@ui show
@ui right-click 9003 row Cat
@ui pick s&ups Animal
@ui show
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 3 rows
=>     0 Farm
=>     1 TAVI
=>     2 Zoo
=>   edit 10203 "sup:Animal"
=>   list 9003: 5 rows, row 0 selected focused
=>   > 0 Animal
=>     1    Bird
=>     2    Cat
=>     3    Cow/Farm
=>     4 Pet
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 3 rows
=>     0 Farm
=>     1 TAVI
=>     2 Zoo
=>   edit 10203 "sup:Cat"
=>   list 9003: 6 rows, row 2 selected focused
=>     0 Animal
=>     1    Bird
=>   > 2    Cat
=>     3       Kitten
=>     4    Cow/Farm
=>     5 Pet
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 3 rows
=>     0 Farm
=>     1 TAVI
=>     2 Zoo
=>   edit 10203 "Animal"
=>   list 9003: 2 rows, row 0 selected focused
=>   > 0 Animal
=>     1 Pet
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> popup
=>   "s&ups" >
=>   "s&ons" >
=>   "i&nput" >
=>     "&Msg Input" 2401
=>     "&input:" 2402
=>   "&show" >
=>     "&met" 400
=>     "slt" 401
=>     "all" 402
=>     "crd" 403
=>     "tree" 404
=>   "&mark T" 1301
=>   "&permit" >
=>     "&read" 800
=>     "&write" 801
=>     "&exec" 802
=>   "&new" >
=>     "&object" 1000
=>     "&arc" 1001
=>     "&ref obj" 1002
=>     "&set VAS" 1003
=>     "&met" 1006
=>     "s&lt" 1007
=>     "&card" 1004
=>     "&textfile" 1005
=>   "&del" >
=>     "&shows" 1100
=>     "&arc" 1101
=>     "&object" 1102
=>     "&card" 1103
=>   "&objMenu" >
=>     " " 0 grey
=>   "c&ard" > grey
=>     "&show" 1200
=>     "&new" 1201
=>     "&edit" >
=>       "&Simpl Edi" 2501
=>       "&My Edi =>" 2502
=>       "&My Edi <=" 2503
=>     "&del" 1204
=>     "&txtFile" 1205 grey
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 3 rows
=>     0 Farm
=>     1 TAVI
=>     2 Zoo
=>   edit 10203 "sup:Animal"
=>   list 9003: 3 rows focused
=>     0 Bird
=>     1 Cat
=>     2 Cow
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 3 rows
=>     0 Farm
=>     1 TAVI
=>     2 Zoo
=>   edit 10203 "son:Cat"
=>   list 9003: 4 rows focused
=>     0 Animal
=>     1    TAVI/TAVI
=>     2 Pet
=>     3    TAVI/TAVI
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
