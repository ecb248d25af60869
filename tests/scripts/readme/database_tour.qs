# The examples of the README's section "A tour of the database", so the documentation cannot
# drift from the program.
(zoo init:)
=> zoo
(Zoo mkw:)
=> Zoo
(TAVI/TAVI new: Animal/Zoo)
=> (Animal/Zoo)
(Animal/Zoo as: legs : 4)
=> legs
(Animal/Zoo am: describe: => `(SELF has: *legs legs)')
=> describe:
(Animal/Zoo am: steps: `?n => `(?n *: *legs))
=> steps:
(Animal/Zoo new: `(Cat/Zoo Bird/Zoo))
=> (Cat/Zoo Bird/Zoo)
(Bird/Zoo as: legs : 2)
=> legs
(Cat/Zoo describe:) (Bird/Zoo describe:)
=> (Cat/Zoo has: 4 legs) (Bird/Zoo has: 2 legs)
(Bird/Zoo steps: 10)
=> 20
(Cat/Zoo pv: legs 3)
=> 3
(Cat/Zoo gv: legs) (Animal/Zoo gv: legs)
=> 3 4
(Integer/TAVI am: double: => `(SELF *: 2))
=> double:
(21 double:)
=> 42
(x save:)
=> x
(zoo load: Zoo)
=> zoo
(Cat gv: legs) (Bird describe:)
=> 3 (Bird/Zoo has: 2 legs)
=> Update? yes                   ************ Bye Q U A R N ***********
