// mcts-gtp as Sabaki drives it: through Sabaki's own GTP controller library, with the analysis
// lines read the way Sabaki reads them (a line of "info" records of key-value pairs ending in a
// principal variation). The program is $MCTS_GTP.
'use strict'

const test = require('node:test')
const assert = require('node:assert/strict')
const {Controller} = require('@sabaki/gtp')

const engine = process.env.MCTS_GTP
const vertexPattern = /^(pass|[A-HJ-Z]([1-9]|1[0-9]|2[0-5]))$/

// Splits an analysis line into its records, each an object of its keys' values with `pv` as a
// list of vertices, and the ownership values when the line has them.
function parseAnalysisLine(line) {
  let ownership = null
  let body = line
  const at = line.indexOf('ownership')
  if (at >= 0) {
    ownership = line.slice(at + 'ownership'.length).trim().split(/\s+/).map(Number)
    body = line.slice(0, at)
  }
  const records = body
    .split(/\s*info\s+/)
    .filter((text) => text.trim() !== '')
    .map((text) => {
      const words = text.trim().split(/\s+/)
      const pvAt = words.indexOf('pv')
      assert.ok(pvAt >= 0, `a record without pv: ${text}`)
      const record = {pv: words.slice(pvAt + 1)}
      const pairs = words.slice(0, pvAt)
      assert.equal(pairs.length % 2, 0, `keys without values: ${text}`)
      for (let i = 0; i < pairs.length; i += 2) record[pairs[i]] = pairs[i + 1]
      return record
    })
  return {records, ownership}
}

// Checks the records of one line: every field present and in range, orders counting from 0,
// visits not growing down the list, each variation starting with its move.
function checkRecords(records, kata) {
  assert.ok(records.length > 0)
  let visitsBefore = Infinity
  records.forEach((record, order) => {
    assert.match(record.move, vertexPattern)
    assert.equal(Number(record.order), order)
    const visits = Number(record.visits)
    assert.ok(Number.isInteger(visits) && visits > 0 && visits <= visitsBefore)
    visitsBefore = visits
    for (const key of ['winrate', 'prior', 'lcb']) {
      const text = record[key]
      // Sabaki tells the two forms apart by the decimal point.
      assert.equal(text.includes('.'), kata, `${key} ${text}`)
      const value = Number(text)
      assert.ok(value >= 0 && value <= (kata ? 1 : 10000), `${key} ${text}`)
    }
    assert.ok(Number(record.lcb) <= Number(record.winrate))
    assert.equal(record.pv[0], record.move)
    for (const vertex of record.pv) assert.match(vertex, vertexPattern)
  })
}

// Starts the engine on a 9x9 board with one black stone; answers the controller.
async function startEngine() {
  assert.ok(engine, 'MCTS_GTP names the mcts-gtp program')
  const controller = new Controller(engine, ['--threads', '1'])
  controller.start()
  for (const [name, args] of [
    ['boardsize', ['9']],
    ['clear_board', []],
    ['komi', ['7']],
    ['play', ['B', 'E5']],
  ]) {
    const response = await controller.sendCommand({name, args})
    assert.equal(response.error, false, `${name}: ${response.content}`)
  }
  return controller
}

// Runs an analysis command until `wanted` lines have come, then sends `next` as Sabaki does to
// end it; answers the analysis lines and the next command's response.
async function analyseThen(controller, command, wanted, next) {
  const lines = []
  let enough
  const reached = new Promise((resolve) => (enough = resolve))
  const analysis = controller.sendCommand(command, ({line}) => {
    if (line.startsWith('info') || line.startsWith('ownership')) {
      lines.push(line)
      if (lines.length === wanted) enough()
    }
  })
  await reached
  const nextResponse = controller.sendCommand(next)
  const response = await analysis
  assert.equal(response.error, false)
  return {lines, next: await nextResponse}
}

test('lz-analyze streams Leela Zero lines until the next command', async () => {
  const controller = await startEngine()
  try {
    const {lines, next} = await analyseThen(
      controller,
      {name: 'lz-analyze', args: ['W', '5']},
      3,
      {name: 'genmove', args: ['W']},
    )
    for (const line of lines) {
      const {records, ownership} = parseAnalysisLine(line)
      assert.equal(ownership, null)
      checkRecords(records, false)
    }
    assert.equal(next.error, false)
    assert.match(next.content, vertexPattern)
  } finally {
    await controller.stop()
  }
})

test('kata-analyze gives fractions and the ownership of every point', async () => {
  const controller = await startEngine()
  try {
    const {lines} = await analyseThen(
      controller,
      {name: 'kata-analyze', args: ['W', 'interval', '5', 'maxmoves', '3', 'ownership', 'true']},
      2,
      {name: 'name', args: []},
    )
    for (const line of lines) {
      const {records, ownership} = parseAnalysisLine(line)
      checkRecords(records, true)
      assert.ok(records.length <= 3)
      assert.equal(ownership.length, 81)
      for (const value of ownership) assert.ok(value >= -1 && value <= 1)
      // White's view: the black stone at E5 (row 5 from the top, column 5) is the opponent's.
      assert.ok(ownership[4 * 9 + 4] < 0)
    }
  } finally {
    await controller.stop()
  }
})

test('kata-genmove_analyze ends with the move it plays', async () => {
  const controller = await startEngine()
  try {
    const lines = []
    const response = await controller.sendCommand(
      {name: 'kata-genmove_analyze', args: ['W', '5']},
      ({line}) => line.startsWith('info') && lines.push(line),
    )
    assert.equal(response.error, false)
    const last = response.content.split('\n').pop()
    assert.match(last, /^play (pass|resign|[A-HJ-T][1-9])$/)
    for (const line of lines) checkRecords(parseAnalysisLine(line).records, true)
    const board = await controller.sendCommand({name: 'showboard', args: []})
    assert.equal(board.error, false)
    const played = last.slice('play '.length)
    assert.ok(played === 'pass' || board.content.includes('O'), board.content)
  } finally {
    await controller.stop()
  }
})
