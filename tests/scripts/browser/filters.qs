# A filter typed into a column header (right-click it, choose from its filter menu, type, then
# Return) keeps the matching entries: a lower-case letter matches both cases, an upper-case one
# only itself; an empty filter shows everything again, "filt reset" and "filt off" clear it.
@tavi (zoo init:)
@tavi (Zoo mkw:)
@tavi (Zebra mkw:)
@tavi (TAVI/TAVI new: `(Animal/Zoo Cage/Zoo ant/Zoo))
@tavi (Animal/Zoo as: legs : 4)
@tavi (Animal/Zoo as: length : 2)
@tavi (Animal/Zoo as: weight : 9)
@tavi (Animal/Zoo am: run: => fast)
@tavi (Animal/Zoo am: rest: => slow)
@tavi (Animal/Zoo am: eat: => food)
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui right-click 10202
@ui pick "filt on"
@ui type 10202 z*
@ui key 10202 return
@ui show
@ui click 9002 row Zoo
@ui right-click 10203
@ui pick "filt curr"
@ui type 10203 a*
@ui key 10203 return
@ui show
@ui type 10203 A*
@ui key 10203 return
@ui show
@ui click 9003 row Animal
@ui type 10204 l*
@ui key 10204 return
@ui type 10205 r*
@ui key 10205 return
@ui show
@ui type 10204 ""
@ui key 10204 return
@ui right-click 10205
@ui pick "filt off"
@ui right-click 10203
@ui pick "filt reset"
@ui show
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "z*" focused
=>   list 9002: 2 rows
=>     0 Zebra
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
=>     0 Zebra
=>     1 Zoo
=>   edit 10203 "a*" focused
=>   list 9003: 2 rows
=>     0 Animal
=>     1 ant
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 2 rows
=>     0 Zebra
=>     1 Zoo
=>   edit 10203 "A*" focused
=>   list 9003: 1 row
=>     0 Animal
=>   edit 10204 "SLOT"
=>   list 9004: 0 rows
=>   edit 10205 "METHOD"
=>   list 9005: 0 rows
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 2 rows
=>     0 Zebra
=>     1 Zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 1 row
=>     0 Animal
=>   edit 10204 "l*"
=>   list 9004: 2 rows
=>     0 legs
=>     1 length
=>   edit 10205 "r*" focused
=>   list 9005: 2 rows
=>     0 rest:
=>     1 run:
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=>   edit 10202 "Zoo -rwx"
=>   list 9002: 2 rows
=>     0 Zebra
=>     1 Zoo
=>   edit 10203 "" focused
=>   list 9003: 3 rows
=>     0 Animal
=>     1 Cage
=>     2 ant
=>   edit 10204 ""
=>   list 9004: 3 rows
=>     0 legs
=>     1 length
=>     2 weight
=>   edit 10205 ""
=>   list 9005: 3 rows
=>     0 eat:
=>     1 rest:
=>     2 run:
