# Headless, a snapshot only checks its name, so one script serves both front ends; a name
# that could leave the snapshot folder is a fault.
@ui snapshot start-1
@ui echo after
@ui snapshot ../x
@exit 2
=> after
=> session.ui:3: usage: snapshot NAME (letters, digits, - and _)
