# Reloads the 5,000 objects that create.py saved and adds up their attribute v.
import pickle


class Item:
    def __init__(self, v=0):
        self.v = v


with open("db.pickle", "rb") as f:
    objects = pickle.load(f)
total = 0
for obj in objects.values():
    total += obj.v
print(total)
