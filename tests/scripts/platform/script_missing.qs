# A session whose event script cannot be read does not start.
@args --ui nowhere.ui
@exit 2
=> quarn: cannot read the event script nowhere.ui
