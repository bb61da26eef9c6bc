#!/usr/bin/env python3
"""Checks that every CMake target links what its sources include, and nothing else.

For each library and program of a configured build folder it reads the sources (CMake's file
API) and the direct links (CMake's --graphviz output), follows the sources' #include "..." lines
to the libraries that hold those headers (headers of no library are followed as part of the
includer), and names:
  - a library whose headers a target includes but does not link directly;
  - a library a target links but includes none of.
A library stands for the libraries of its own folder that it links publicly (vantrel_widgets
for vantrel_platform_core). Besides the project's libraries it knows libxml2, QCustomPlot,
libcsv, Google Benchmark, Qt Concurrent, Qt Test and Qt Print Support by their headers; the
other Qt modules it does not check.

  tools/check_cmake_links.py [--build build]

Exits with 1 when it names anything. Python 3 standard library only.
"""
import argparse
import collections
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
parser.add_argument("--build", default="build", help="a configured build folder (default: build)")
arguments = parser.parse_args()
src = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
build = os.path.abspath(arguments.build)
query = os.path.join(build, ".cmake/api/v1/query/codemodel-v2")
os.makedirs(os.path.dirname(query), exist_ok=True)
open(query, "a").close()
scratch = tempfile.TemporaryDirectory()
dot = os.path.join(scratch.name, "links.dot")
subprocess.run(["cmake", build, "--graphviz=" + dot], check=True, stdout=subprocess.DEVNULL)
reply = os.path.join(build, '.cmake/api/v1/reply')
# The newest index names the code model of the run just made.
index = json.load(open(sorted(glob.glob(os.path.join(reply, 'index-*.json')))[-1]))
model = json.load(open(os.path.join(reply, index['reply']['codemodel-v2']['jsonFile'])))
targets = {}
folder = {}
for t in model['configurations'][0]['targets']:
    j = json.load(open(os.path.join(reply, t['jsonFile'])))
    files = [s['path'] for s in j.get('sources', []) if not s.get('isGenerated')]
    files = [os.path.relpath(os.path.join(src, f), src) if os.path.isabs(f) else f for f in files]
    targets[j['name']] = (j['type'], files)
    folder[j['name']] = j['paths']['source']

owner = {}
for name, (kind, files) in targets.items():
    if kind in ('STATIC_LIBRARY', 'SHARED_LIBRARY'):
        for f in files:
            owner[f] = name
# Headers not listed belong with their .cpp's library.
for name, (kind, files) in targets.items():
    if kind == 'STATIC_LIBRARY':
        for f in files:
            if f.endswith('.cpp') and f[:-4] + '.h' not in owner and os.path.exists(os.path.join(src, f[:-4] + '.h')):
                owner[f[:-4] + '.h'] = name

external = [(r'^libxml/', 'LibXml2::LibXml2'), (r'^qcustomplot\.h$', 'QCustomPlotQt6::QCustomPlotQt6'),
            (r'^csv\.h$', 'csv'), (r'^benchmark/', 'benchmark::benchmark'),
            (r'^QtConcurrent', 'Qt6::Concurrent'), (r'^(QTest|QSignalSpy|QtTest)', 'Qt6::Test'),
            (r'^(QPrinter|QPrintDialog|QtPrintSupport)', 'Qt6::PrintSupport')]
inc_re = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

def includes(path, seen):
    """(project libs, externals) a file includes; headers of no target are followed."""
    libs, ext = {}, {}
    if path in seen:
        return libs, ext
    seen.add(path)
    try:
        text = open(os.path.join(src, path), encoding='utf-8', errors='replace').read()
    except OSError:
        return libs, ext
    for kind, name in inc_re.findall(text):
        if kind == '"':
            cand = name if os.path.exists(os.path.join(src, name)) else os.path.normpath(os.path.join(os.path.dirname(path), name))
            if not os.path.exists(os.path.join(src, cand)):
                continue
            if cand in owner:
                libs.setdefault(owner[cand], path)
            else:
                l, e = includes(cand, seen)
                for k, v in l.items(): libs.setdefault(k, v)
                for k, v in e.items(): ext.setdefault(k, v)
        else:
            for pattern, lib in external:
                if re.search(pattern, name):
                    ext.setdefault(lib, path)
    return libs, ext

labels = {k: v.split("\\n")[0] for k, v in re.findall(r"\"(node\d+)\" \[ label = \"([^\"]+)\"", open(dot).read())}
links = collections.defaultdict(dict)
for a, b, style in re.findall(r'"(node\d+)" -> "(node\d+)"(?: \[ style = (\w+) \])?', open(dot).read()):
    links[labels[a]][labels[b]] = {'': 'PUBLIC', 'solid': 'PUBLIC', 'dotted': 'PRIVATE', 'dashed': 'INTERFACE'}[style]
for name in links:
    for lib in list(links[name]):
        if lib.endswith('libcsv.so') or lib.endswith('/libcsv.a') or re.search(r'libcsv', lib):
            links[name]['csv'] = links[name].pop(lib)

known = set(n for n, (k, _) in targets.items() if k == 'STATIC_LIBRARY') | {e for _, e in external}
problems = 0
# Linked by the test and benchmark functions for all: Qt Test's harness and the benchmarks' main.
implicit = {'vantrel_test_support', 'vantrel_bench_main', 'Qt6::Test'}
for name in sorted(targets):
    kind, files = targets[name]
    if kind not in ('STATIC_LIBRARY', 'EXECUTABLE'):
        continue
    used, from_header = {}, set()
    for f in files:
        if not f.endswith(('.cpp', '.h')):
            continue
        l, e = includes(f, set())
        for k, v in list(l.items()) + list(e.items()):
            if k != name:
                used.setdefault(k, v)
                if f.endswith('.h'):
                    from_header.add(k)
    linked = {k: v for k, v in links.get(name, {}).items() if k in known}
    # A library of a folder stands for the libraries of that folder it links publicly (the
    # widgets' part for its core): linking vantrel_widgets is linking platform/.
    covered = set(linked)
    todo = list(linked)
    while todo:
        lib = todo.pop()
        for dep, how in links.get(lib, {}).items():
            if how == 'PUBLIC' and dep in known and folder.get(dep) == folder.get(lib) and dep not in covered:
                covered.add(dep)
                todo.append(dep)
    missing = sorted(set(used) - covered)
    extra = sorted(set(linked) - set(used) - implicit)
    private = sorted(k for k in used if kind == 'STATIC_LIBRARY' and k in linked and linked[k] == 'PRIVATE' and k in from_header)
    if missing or extra or private:
        problems += 1
        print(name)
        for k in missing: print('   includes, does not link:', k, '(' + used[k] + ')')
        for k in extra: print('   links, includes none of:', k)
        for k in private: print('   a header includes it, links it PRIVATE:', k)
sys.exit(1 if problems else 0)
