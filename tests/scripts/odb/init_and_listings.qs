# init: creates a database with the system world and its classes; worlds and objects are
# listed sorted by name.
@env QUARNODB=catalogue
(db init:)
=> db
(x gw:) (x gaw:)
=> (TAVI) TAVI
(TAVI topobj:)
=> (TAVI/TAVI)
(TAVI/TAVI obidx: son)
=> (Atom/TAVI Chain/TAVI ListObj/TAVI MetMenu/TAVI ObjMenu/TAVI SltMenu/TAVI)
(Zoo mkw:) (x gaw:)
=> Zoo Zoo
(TAVI/TAVI new: `(Plant Animal))
=> (Plant/Zoo Animal/Zoo)
(Animal new: `(Dog Cat))
=> (Dog/Zoo Cat/Zoo)
(Zoo gow:) (Zoo topobj:)
=> (Animal/Zoo Cat/Zoo Dog/Zoo Plant/Zoo) (Animal/Zoo Plant/Zoo)
(Cat obidx:)
=> ((Animal/Zoo) NIL NIL NIL)
(x gw:)
=> (TAVI Zoo)
(Nowhere gow:)
=> World or object not registered: Nowhere
=> NIL
=> Object DataBase is updated!
