# "&Close QUARN" writes the catalogue back (the open database first) and asks whether to update
# the database; Yes writes it back before the farewell.
@tavi (zoo init:)
@tavi (Zoo mkw:)
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui eval "(TAVI/TAVI new: `(Dog/Zoo))"
@ui answer yes
@ui choose &File "&Close QUARN"
=> (Dog/Zoo)
=> box "    Bye QUARN    " "Update ODB [<tmp>/zoo]?" [Yes No] question -> Yes
=> Object DataBase is updated!
=>                    &*********** Bye Q U A R N **********
