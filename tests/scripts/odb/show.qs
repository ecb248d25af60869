# show: lists an object's fathers, sons, slots and methods on the console.
@env QUARNODB=catalogue
(db init:)
=> db
(Zoo mkw:) (TAVI/TAVI new: `(Animal Plant)) (Animal new: Cat) (Cat narc: Plant)
=> Zoo (Animal/Zoo Plant/Zoo) (Cat/Zoo) (Cat/Zoo)
(Cat show:)
=> SUPERC
=>   [Animal/Zoo Plant/Zoo]
=> SONS
=>   []
=> SLOTS
=> METHODS
=> Cat/Zoo
(Nobody/Zoo show:)
=> World or object not registered:
=> NIL
=> Object DataBase is updated!
