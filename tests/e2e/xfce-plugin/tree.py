"""What the XFCE plugin's test scripts share of the accessibility tree."""


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        try:
            yield from walk(node.getChildAtIndex(i), depth + 1)
        except Exception:  # a node that went meanwhile
            continue
