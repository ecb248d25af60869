# Start-up and shut-down only: the baseline of every other row.
print(0 + 0)
