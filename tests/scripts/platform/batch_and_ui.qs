# Batch mode and an event-script session exclude each other; the run does not start.
@args -B --ui session.ui
@exit 2
=> quarn: -B and --ui exclude each other
