#!/usr/bin/env bash
# The user guide's model table is the one the model table generates.
exec python3 "$(dirname "$0")/../../scripts/model-table.py" --check
