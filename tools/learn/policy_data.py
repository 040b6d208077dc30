"""The policy network's positions, planes, model and weights file, shared by train_policy.py and
evaluate_policy.py.

The positions are the records `mcts-learn dump` writes (README.md, "The policy network"); the
planes are those of src/network/policy_input.h, built here from the same point bytes; the model
is a stack of zero-padded convolutions, so that it runs on any board size; the weights file is
the text src/network/policy_network.h reads.
"""

import numpy as np
import torch
from torch import nn

HEADER_BYTES = 1024
SIDE = 19
AREA = SIDE * SIDE
RECORD = np.dtype(
    [
        ("points", "u1", (AREA,)),
        ("played", "<i2"),
        ("last", "<i2"),
        ("second", "<i2"),
        ("ko", "<i2"),
        ("move_number", "<i2"),
        ("line", "<i4"),
    ]
)
POINT_PLANES = 14
PLANES = POINT_PLANES + 4
LEGAL_BIT = 8


def read_positions(path):
    """The header (a dict of its lines) and the records of a dump, memory-mapped."""
    with open(path, "rb") as f:
        text = f.read(HEADER_BYTES).decode("ascii")
    header = {}
    for line in text.splitlines():
        key, _, value = line.strip().partition(" ")
        if key:
            header[key] = value
    if header.get("mcts-policy-positions") != "1" or int(header["record-bytes"]) != RECORD.itemsize:
        raise ValueError(f"{path}: not a dump of policy positions this script reads")
    records = np.memmap(path, dtype=RECORD, mode="r", offset=HEADER_BYTES,
                        shape=(int(header["records"]),))
    return header, records


def point_plane_table():
    """Row b: the point planes a point byte b sets (policy_point_plane in policy_input.cpp)."""
    table = np.zeros((256, POINT_PLANES), dtype=np.float32)
    for code in range(256):
        cell = code & 7
        table[code, 0] = 1 <= cell <= 3
        table[code, 1] = cell >= 4
        table[code, 2] = cell == 0
        for plane in range(3, 9):
            table[code, plane] = cell == plane - 2
        for plane in range(9, 14):
            table[code, plane] = cell == 0 and (code >> (plane - 6)) & 1
    return torch.from_numpy(table)


POINT_TABLE = point_plane_table()


def make_planes(points, last, second, ko, side):
    """The input planes (batch, PLANES, side, side) of point bytes (batch, side*side) and the
    three points (batch,), -1 for none."""
    batch = points.shape[0]
    area = side * side
    planes = torch.zeros(batch, PLANES, area)
    planes[:, :POINT_PLANES, :] = POINT_TABLE[points.long()].permute(0, 2, 1)
    rows = torch.arange(batch)
    for k, where in enumerate((last, second, ko)):
        where = where.long()
        present = where >= 0
        planes[rows[present], POINT_PLANES + k, where[present]] = 1.0
    planes[:, PLANES - 1, :] = 1.0
    return planes.view(batch, PLANES, side, side)


def batch_of(records, indices):
    """Planes, played points and legal masks of the records at `indices`, as tensors."""
    chosen = records[np.sort(indices)]
    points = torch.from_numpy(np.ascontiguousarray(chosen["points"]))
    planes = make_planes(points, torch.from_numpy(chosen["last"].astype(np.int64)),
                         torch.from_numpy(chosen["second"].astype(np.int64)),
                         torch.from_numpy(chosen["ko"].astype(np.int64)), SIDE)
    played = torch.from_numpy(chosen["played"].astype(np.int64))
    legal = (points & LEGAL_BIT) != 0
    return planes, played, legal, chosen["move_number"].astype(np.int64)


class Policy(nn.Module):
    """A first convolution of side `first`, `blocks` 3x3 convolutions of `channels`, ReLU after
    each, and a 1x1 convolution to one logit a point."""

    def __init__(self, channels, blocks, first=5):
        super().__init__()
        self.shape = (channels, blocks, first)
        layers = [nn.Conv2d(PLANES, channels, first, padding=first // 2)]
        layers += [nn.Conv2d(channels, channels, 3, padding=1) for _ in range(blocks)]
        self.body = nn.ModuleList(layers)
        self.head = nn.Conv2d(channels, 1, 1)

    def forward(self, planes):
        x = planes
        for layer in self.body:
            x = torch.relu(layer(x))
        return self.head(x).flatten(1)


def architecture(model):
    channels, blocks, first = model.shape
    return (f"{first}x{first} convolution {PLANES} to {channels}, {blocks} 3x3 convolutions of "
            f"{channels}, ReLU after each, 1x1 convolution to one logit a point; zero padding")


def write_weights(model, header_lines, path):
    """Writes the weights file: '# key: value' lines, then 'policy-network 1', 'planes P',
    'layers L', and per layer 'layer SIZE INPUTS OUTPUTS relu|linear' followed by its
    weights (outputs, inputs, rows, columns in that order) and its biases, six significant
    digits each."""
    layers = list(model.body) + [model.head]
    out = [f"# {key}: {value}" for key, value in header_lines]
    out += ["policy-network 1", f"planes {PLANES}", f"layers {len(layers)}"]
    for k, layer in enumerate(layers):
        weight = layer.weight.detach().numpy()
        outputs, inputs, size, _ = weight.shape
        kind = "linear" if k == len(layers) - 1 else "relu"
        out.append(f"layer {size} {inputs} {outputs} {kind}")
        values = weight.reshape(outputs, -1)
        for row in values:
            out.append(" ".join(f"{v:.6g}" for v in row))
        out.append(" ".join(f"{v:.6g}" for v in layer.bias.detach().numpy()))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def read_weights(path):
    """The model of a weights file and its header lines."""
    header = []
    numbers = []
    layers = []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                key, _, value = line[1:].strip().partition(": ")
                header.append((key, value))
            elif line.startswith("layer "):
                layers.append([int(v) for v in line.split()[1:4]])
            elif line[:1] in "-0123456789.":
                numbers.extend(float(v) for v in line.split())
    channels = layers[0][2]
    model = Policy(channels, len(layers) - 2, layers[0][0])
    values = iter(numbers)
    with torch.no_grad():
        for layer in list(model.body) + [model.head]:
            for tensor in (layer.weight, layer.bias):
                flat = torch.tensor([next(values) for _ in range(tensor.numel())])
                tensor.copy_(flat.view_as(tensor))
    return model, header
