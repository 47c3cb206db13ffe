#!/usr/bin/env python3
"""Writes small stand-in networks that honour the matcher's tensor contract.

Inputs: "mel" [1, 1, 128, 192], "rms" [1, 192], "cond" [1, 3] (32-bit floats).
Outputs: "cont" (continuous estimates) and "logits" (class scores).

Usage: make_test_models.py OUTPUT_FOLDER

Files written (each replaced atomically, so concurrent runs never leave a half-written file):
  echo.onnx         "cont" [1, 30] and "logits" [1, 54] copy chosen input values (see ECHO_* below),
                    so a test can see how the runner quantises and lays out its inputs
  logits53.onnx     "cont" [1, 30], "logits" [1, 53]: one class score too few
  cont20.onnx       "cont" [1, 20], "logits" [1, 54]
  logits_fp16.onnx  "logits" [1, 54] as 16-bit floats
  not_a_model.onnx  plain text, no model at all

Needs the onnx package (1.12) and numpy; models use IR version 8 and opset 13.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

MEL_BANDS = 128
MEL_FRAMES = 192
MEL_SIZE = MEL_BANDS * MEL_FRAMES
RMS_OFFSET = MEL_SIZE  # the inputs are concatenated as mel, rms, cond
COND_OFFSET = MEL_SIZE + MEL_FRAMES


def mel(band, frame):
    return band * MEL_FRAMES + frame


def rms(frame):
    return RMS_OFFSET + frame


def cond(i):
    return COND_OFFSET + i


# "cont" of the echo model, in this order: mel band 0 frames 0..7, band 1 frames 0..3, band 127 frames
# 189..191, band 64 frame 100, rms frames 0..7, rms frames 189..191, cond 0..2.
ECHO_CONT = ([mel(0, t) for t in range(8)] + [mel(1, t) for t in range(4)]
             + [mel(127, t) for t in range(189, 192)] + [mel(64, 100)]
             + [rms(t) for t in range(8)] + [rms(t) for t in range(189, 192)]
             + [cond(i) for i in range(3)])

# "logits" of the echo model: mel band 2 frame i divided by mel band 3 frame i, i = 0..53, so a test
# writes a score into band 2 with 1 in band 3, and makes a NaN score with 0 in both.
ECHO_LOGIT_NUMERATORS = [mel(2, t) for t in range(54)]
ECHO_LOGIT_DENOMINATORS = [mel(3, t) for t in range(54)]

# The other models copy a fixed stretch of the mel picture: band 0 for "cont", band 2 for "logits".
PLAIN_CONT = [mel(0, t) for t in range(30)]
PLAIN_LOGITS = [mel(2, t) for t in range(54)]


def graph_inputs():
    return [
        helper.make_tensor_value_info("mel", TensorProto.FLOAT, [1, 1, MEL_BANDS, MEL_FRAMES]),
        helper.make_tensor_value_info("rms", TensorProto.FLOAT, [1, MEL_FRAMES]),
        helper.make_tensor_value_info("cond", TensorProto.FLOAT, [1, 3]),
    ]


def flatten_inputs(nodes, initialisers):
    """All input values as one vector "all": mel (band-major), then rms, then cond."""
    initialisers.append(numpy_helper.from_array(np.array([-1], dtype=np.int64), "flat_shape"))
    for name in ("mel", "rms", "cond"):
        nodes.append(helper.make_node("Reshape", [name, "flat_shape"], [name + "_flat"]))
    nodes.append(helper.make_node("Concat", ["mel_flat", "rms_flat", "cond_flat"], ["all"], axis=0))


def pick(nodes, initialisers, name, indices):
    """A row vector [1, len(indices)] named name of the chosen elements of "all"."""
    initialisers.append(numpy_helper.from_array(np.array([indices], dtype=np.int64), name + "_idx"))
    nodes.append(helper.make_node("Gather", ["all", name + "_idx"], [name], axis=0))


def build(name, cont_indices, logit_indices, logit_denominators=None, logit_type=TensorProto.FLOAT):
    nodes, initialisers = [], []
    flatten_inputs(nodes, initialisers)
    pick(nodes, initialisers, "cont", cont_indices)

    if logit_denominators is not None:
        pick(nodes, initialisers, "num", logit_indices)
        pick(nodes, initialisers, "den", logit_denominators)
        nodes.append(helper.make_node("Div", ["num", "den"], ["logits"]))
    elif logit_type != TensorProto.FLOAT:
        pick(nodes, initialisers, "scores", logit_indices)
        nodes.append(helper.make_node("Cast", ["scores"], ["logits"], to=logit_type))
    else:
        pick(nodes, initialisers, "logits", logit_indices)

    outputs = [
        helper.make_tensor_value_info("cont", TensorProto.FLOAT, [1, len(cont_indices)]),
        helper.make_tensor_value_info("logits", logit_type, [1, len(logit_indices)]),
    ]
    graph = helper.make_graph(nodes, name, graph_inputs(), outputs, initializer=initialisers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)],
                              producer_name="make_test_models")
    model.ir_version = 8
    onnx.checker.check_model(model)
    return model.SerializeToString()


def write_atomically(folder, file_name, data):
    target = os.path.join(folder, file_name)
    temporary = "%s.%d.tmp" % (target, os.getpid())
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, target)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_test_models.py OUTPUT_FOLDER\n")
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)

    files = {
        "echo.onnx": build("echo", ECHO_CONT, ECHO_LOGIT_NUMERATORS, ECHO_LOGIT_DENOMINATORS),
        "logits53.onnx": build("logits53", PLAIN_CONT, PLAIN_LOGITS[:53]),
        "cont20.onnx": build("cont20", PLAIN_CONT[:20], PLAIN_LOGITS),
        "logits_fp16.onnx": build("logits_fp16", PLAIN_CONT, PLAIN_LOGITS, logit_type=TensorProto.FLOAT16),
        "not_a_model.onnx": b"This file is plain text and holds no network.\n",
    }
    for file_name, data in files.items():
        write_atomically(folder, file_name, data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
