# The Browser on a database chosen from the Load menu: the first click removes the welcome
# screen; selecting a world lists its top objects, an object its slots and methods, a slot
# and a method their rights in the headers.
@tavi (zoo init:)
@tavi (Zoo mkw:)
@tavi (TAVI/TAVI new: `(Animal/Zoo))
@tavi (Animal/Zoo as: legs : 4)
@tavi (Animal/Zoo am: steps: `?n => `(?n *: *legs))
@tavi (Animal/Zoo new: `(Cat/Zoo Bird/Zoo))
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui show menu
@ui show
@ui click 9002 row Zoo
@ui click 9003 row Animal
@ui click 9004 row legs
@ui click 9005 row steps:
@ui show
=> menu
=>   "&File" >
=>     "&Load" >
=>       "<tmp>/zoo" 41000
=>       "OtherODB..." 41010
=>     "&Update" 40010
=>     "&Save" 40011
=>     ---
=>     "&Out File" >
=>       "&OpenFile" 40006
=>       "&CloseFile" 40014
=>     "&MsgInputBox" 40007
=>     "&Password..." 40006
=>     ---
=>     "&Exit Browser" 399
=>     "&Close QUARN" 40008
=>     "&Settings..." 40012
=>   "&Help" >
=>     "&About..." 10000
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "WORLD"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 Zoo
=>   edit 10203 "OBJECT"
=>   list 9003: 0 rows
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 Zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 1 row
=>     0 Animal
=>   edit 10204 "legs  rwx"
=>   list 9004: 1 row
=>     0 legs
=>   edit 10205 "steps:  rwx"
=>   list 9005: 1 row, row 0 selected focused
=>   > 0 steps:
