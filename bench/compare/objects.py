# Creates @N@ named objects of a class, each with its own attribute v = 1 ... , pickles them
# to db.pickle, loads the file again and adds up the attributes; the sum is wrapped to 32 bits
# at the end, as QUARN's integers wrap at every step.
import pickle


class Item:
    def __init__(self, v=0):
        self.v = v


objects = {}
i = 0
while i < @N@:
    i += 1
    objects["Obj%d" % i] = Item(i)
with open("db.pickle", "wb") as f:
    pickle.dump(objects, f)
with open("db.pickle", "rb") as f:
    loaded = pickle.load(f)
total = 0
for obj in loaded.values():
    total += obj.v
print((total + 2**31) % 2**32 - 2**31)
