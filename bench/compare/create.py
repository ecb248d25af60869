# Creates 5,000 named objects of a class, each with its own attribute v = 1 ... 5000, and saves
# them all to the file db.pickle in the working directory.
import pickle


class Item:
    def __init__(self, v=0):
        self.v = v


objects = {}
i = 0
while i < 5000:
    i += 1
    objects["Obj%d" % i] = Item(i)
with open("db.pickle", "wb") as f:
    pickle.dump(objects, f)
print(len(objects))
