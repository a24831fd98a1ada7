.pragma library

// Places one tooltip box beside its target, in the target's window, and removes it again.
function create(component, target, text, position, fixedWidth) {
    var root = target
    while (root.parent)
        root = root.parent
    var box = component.createObject(root, { "text": text, "fixedWidth": fixedWidth })
    if (!box)
        return null
    var origin = target.mapToItem(root, 0, 0)
    var gap = 6
    if (position === "below") {
        box.x = origin.x + (target.width - box.width) / 2
        box.y = origin.y + target.height + gap
    } else if (position === "leftAlign") {
        box.x = origin.x
        box.y = origin.y - box.height - gap
    } else if (position === "rightAlign") {
        box.x = origin.x + target.width - box.width
        box.y = origin.y - box.height - gap
    } else {
        box.x = origin.x + (target.width - box.width) / 2
        box.y = origin.y - box.height - gap
    }
    box.x = Math.max(0, Math.min(box.x, root.width - box.width))
    box.y = Math.max(0, box.y)
    return box
}
