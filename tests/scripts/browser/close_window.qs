# Closing the Browser window asks "Update ODB [...]?" titled "Bye QUARN"; No leaves the disk as
# it was and the program still ends with the farewell.
@tavi (zoo init:)
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui answer no
@ui close
=> CLOSE msg.hwnd=1 logohwnd=0
=> box "Bye QUARN" "Update ODB [<tmp>/zoo]?" [Yes No] question -> No
=>                    &*********** Bye Q U A R N **********
