# Joining texts: @N@ times "item<i>_<i>", adding up the lengths.
s = 0
i = 0
while i < @N@:
    s += len("item" + str(i) + "_" + str(i))
    i += 1
print(s)
