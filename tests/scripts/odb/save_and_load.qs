# What is saved comes back when the database is loaded again (load: of the open database
# writes it back and opens it anew); the catalogue lists the database once.
@env QUARNODB=catalogue
(db init:)
=> db
(Zoo mkw:)
=> Zoo
(TAVI/TAVI new: `(Animal Plant)) (Animal new: Cat) (Cat narc: Plant)
=> (Animal/Zoo Plant/Zoo) (Cat/Zoo) (Cat/Zoo)
(Cat/Zoo trace_on:) (x save:)
=> T x
(db load: Zoo)
=> db
(x getdir:) (x gaw:) (Zoo gow:)
=> db Zoo (Animal/Zoo Cat/Zoo Plant/Zoo)
(Cat obidx: sup) (Zoo tracedobjects:)
=> (Animal/Zoo Plant/Zoo) (Cat/Zoo)
(x save:) (x close:)
=> x x
=> Object DataBase is updated!
